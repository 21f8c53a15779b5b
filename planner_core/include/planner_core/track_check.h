#pragma once
// Whether a planner build's reader accepts a track file, and what the track
// is, without building a planner: what the track_check program prints, so
// that a script can refuse a track with the node's own words before it
// starts anything.

#include <cstddef>
#include <string>

namespace PathPlanner
{
enum class TrackReader
{
  vehicle_work,  // pairs "x y", apart by any white space
  car_model      // pairs "x,y", a comma right after x
};

// The fscanf format of a reader's pairs.
const char* pairFormat(TrackReader reader);

struct TrackCheck
{
  bool ok = false;                     // the reader accepts the file (a node would drive it)
  std::string message;                 // why it refuses the file (trackRefusal); "" when ok
  std::string warning;                 // what a node warns about it (trackWarning)
  std::size_t points = 0;              // the points kept, repeats dropped
  double length_m = 0.0;               // along those points, m
  bool closed = false;                 // isClosedTrack
  std::size_t duplicates_dropped = 0;  // repeats of the point before
};

// Reads `path` as `reader` does at `scale` and tells whether the track it
// makes can drive a controller: read whole, number pairs only, at least
// kMinTrackLength long, and natural splines through it that are finite.
TrackCheck checkTrackFile(TrackReader reader, const std::string& path, double scale);

// The check as one line of JSON (no line break): ok, message, warning,
// points, length_m, closed, duplicates_dropped.
std::string trackCheckJson(const TrackCheck& check);
}  // namespace PathPlanner
