#include "planner_core/track_load.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace PathPlanner
{
namespace
{
TrackFault faultOfRead(TrackReadStatus status)
{
  switch (status)
  {
    case TrackReadStatus::Complete:
      return TrackFault::None;
    case TrackReadStatus::NotANumber:
      return TrackFault::NotANumber;
    case TrackReadStatus::ScaledOverflow:
      return TrackFault::NotFinite;
    case TrackReadStatus::IncompletePair:
      return TrackFault::IncompletePair;
    case TrackReadStatus::ReadError:
      return TrackFault::ReadError;
  }
  return TrackFault::ReadError;
}

TrackFault faultOfFile(TrackFileStatus status)
{
  switch (status)
  {
    case TrackFileStatus::Read:
      return TrackFault::None;
    case TrackFileStatus::CannotOpen:
      return TrackFault::CannotOpen;
    case TrackFileStatus::ReadError:
      return TrackFault::ReadError;
    case TrackFileStatus::ChangedWhileRead:
      return TrackFault::ChangedWhileRead;
  }
  return TrackFault::ReadError;
}

bool allAt(const std::vector<geometry_msgs::Point>& points, std::size_t from, const geometry_msgs::Point& p)
{
  for (std::size_t i = from; i < points.size(); ++i)
    if (points[i].x != p.x || points[i].y != p.y)
      return false;
  return true;
}

bool finitePiece(const natural_spline::CubicPiece& p)
{
  return std::isfinite(p.c0) && std::isfinite(p.c1) && std::isfinite(p.c2) && std::isfinite(p.c3);
}
}  // namespace

TrackLoadReport loadTrackPoints(const std::string& filename, const char* pair_format, double scale,
                                std::vector<geometry_msgs::Point>* points, const StableReadSettings& settings)
{
  TrackLoadReport report;
  TrackFileContent content = readWholeTrackFile(filename, settings);
  report.fault = faultOfFile(content.status);
  report.error_number = content.error_number;
  if (report.fault != TrackFault::None || content.bytes.empty())
    return report;
  // The pairs are read from the copy in memory with the same conversions as
  // from the file itself.
  std::FILE* memory = fmemopen(&content.bytes[0], content.bytes.size(), "r");
  if (memory == nullptr)
  {
    report.fault = TrackFault::ReadError;
    report.error_number = errno;
    return report;
  }
  const std::size_t start = points->size();
  const TrackReadResult read = readTrackPairs(memory, pair_format, scale, points);
  std::fclose(memory);
  report.fault = faultOfRead(read.status);
  report.pairs = read.pairs;
  if (read.pairs > 0)
  {
    report.first = (*points)[start];
    report.zero_length = allAt(*points, start, report.first);
  }
  return report;
}

bool splinesAreFinite(const natural_spline::NaturalCubicSpline& x, const natural_spline::NaturalCubicSpline& y)
{
  for (const natural_spline::CubicPiece& p : x.pieces())
    if (!finitePiece(p))
      return false;
  for (const natural_spline::CubicPiece& p : y.pieces())
    if (!finitePiece(p))
      return false;
  return true;
}

bool allFinite(const std::vector<double>& values, std::size_t from)
{
  for (std::size_t i = from; i < values.size(); ++i)
    if (!std::isfinite(values[i]))
      return false;
  return true;
}

std::string trackRefusal(const std::string& filename, const TrackLoadReport& report)
{
  std::ostringstream why;
  if (report.fault == TrackFault::CannotOpen || report.fault == TrackFault::ReadError)
  {
    why << "Cannot read track file " << filename << ": " << std::strerror(report.error_number);
    return why.str();
  }
  why << "Track file " << filename << ' ';
  const std::size_t bad_pair = report.pairs + 1;
  switch (report.fault)
  {
    case TrackFault::ChangedWhileRead:
      why << "kept changing while it was read, so it is not used in part";
      break;
    case TrackFault::NotANumber:
      why << "holds something other than number pairs: pair " << bad_pair
          << " is not a finite number (text, a header line, a byte-order mark, binary data, nan or inf), after "
          << report.pairs << " pairs";
      break;
    case TrackFault::IncompletePair:
      why << "ends after the x of pair " << bad_pair << " without its y";
      break;
    case TrackFault::TooFewPoints:
      why << "holds a single point pair: a spline needs at least two";
      break;
    case TrackFault::NotFinite:
      why << "holds coordinates so large (at this scale) that the track through them is not finite";
      break;
    default:
      if (report.pairs == 0)
        why << "holds no point pair";
      else if (report.zero_length)
        why << "is a track of no length: all its " << report.pairs << " points lie at (" << report.first.x << ", "
            << report.first.y << ")";
      else
        return "";
      break;
  }
  return why.str();
}
}  // namespace PathPlanner
