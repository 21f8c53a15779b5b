/*
 * Reads x and y pairs from a stream until it ends or something does not fit, appending each scaled
 * point and counting it. Reading stops at the first problem and the status tells which; the points
 * before it are kept.
 */
#include "planner_core/track_reader.h"

#include <cmath>

namespace PathPlanner
{
TrackReadResult readTrackPairs(std::FILE* file, const char* pair_format, double scale,
                               std::vector<geometry_msgs::Point>* points)
{
  TrackReadResult result;
  for (;;)
  {
    double x = 0.0;
    double y = 0.0;
    const int converted = std::fscanf(file, pair_format, &x, &y);
    // The input ended before any new number, the normal end after a full pair unless the stream
    // reports an error.
    if (converted == EOF)
    {
      if (std::ferror(file))
        result.status = TrackReadStatus::ReadError;
      break;
    }
    if (converted != 2)
    {
      // One conversion: an x, then the end of the file or something that is
      // not a y; none: no number here at all.
      const bool at_end = (converted == 1) && std::feof(file);
      // "1 2 3" gives one pair and IncompletePair; "1 2 3 z" gives one pair and NotANumber.
      result.status = at_end ? TrackReadStatus::IncompletePair : TrackReadStatus::NotANumber;
      break;
    }
    geometry_msgs::Point p;
    p.x = x * scale;
    p.y = y * scale;
    p.z = 0.0;
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
    {
      // %lf also accepts nan and inf. Those count as NotANumber, while 1e308 at scale 10 is a
      // number that overflowed.
      const bool read_finite = std::isfinite(x) && std::isfinite(y);
      result.status = read_finite ? TrackReadStatus::ScaledOverflow : TrackReadStatus::NotANumber;
      break;
    }
    points->push_back(p);
    ++result.pairs;
  }
  return result;
}

void reportTrackReadProblem(const std::string& filename, const TrackReadResult& result)
{
  if (result.status == TrackReadStatus::Complete)
    return;
  const char* why = "holds no finite number where one belongs";
  if (result.status == TrackReadStatus::IncompletePair)
    why = "ends after an x without its y";
  else if (result.status == TrackReadStatus::ScaledOverflow)
    why = "is not finite once scaled";
  else if (result.status == TrackReadStatus::ReadError)
    why = "could not be read";
  // The problem lies in the pair after the good ones, hence pairs + 1.
  std::fprintf(stderr, "track file %s: pair %zu %s; the track keeps the %zu pairs before it\n", filename.c_str(),
               result.pairs + 1, why, result.pairs);
}
}  // namespace PathPlanner
