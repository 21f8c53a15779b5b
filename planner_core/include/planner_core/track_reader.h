#pragma once

#include <geometry_msgs/Point.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace PathPlanner
{
// How far a track file was read.
enum class TrackReadStatus
{
  Complete,        // every number was read, up to the end of the file
  NotANumber,      // text, a misplaced separator or a non-finite value stood where a number belongs
  ScaledOverflow,  // a finite pair whose scaled values are not finite
  IncompletePair,  // the file ended after an x without its y
  ReadError        // the file could not be read (a folder, an I/O error)
};

struct TrackReadResult
{
  TrackReadStatus status = TrackReadStatus::Complete;
  std::size_t pairs = 0;  // pairs appended before the reading ended
};

// Reads number pairs with the fscanf format `pair_format` ("%lf %lf" or
// "%lf,%lf") until the end of the file and appends (x*scale, y*scale, 0) to
// *points for each. The reading stops at the first pair that does not read
// completely, or whose values are not finite (a "nan" or "inf" in the file:
// NotANumber; finite values that overflow by the scale: ScaledOverflow); the
// pairs before it stay appended. It
// never reads the same position twice, so no content makes it loop.
TrackReadResult readTrackPairs(std::FILE* file, const char* pair_format, double scale,
                               std::vector<geometry_msgs::Point>* points);

// One line on standard error that says why the reading of `filename` ended
// early and what the track keeps; nothing for a complete read.
void reportTrackReadProblem(const std::string& filename, const TrackReadResult& result);
}  // namespace PathPlanner
