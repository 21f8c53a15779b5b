/*
 * Checks a track file by the rules of one of two readers and turns the outcome into a line of
 * JSON. The file is loaded first, then faults the loader does not look for are added to its
 * report, and only then are the refusal and warning texts made from it.
 */
#include "planner_core/track_check.h"

#include "planner_core/spline_path.h"
#include "planner_core/track_load.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace PathPlanner
{
namespace
{
// A JSON string: quotes, backslashes and control bytes escaped.
std::string jsonString(const std::string& text)
{
  std::string out = "\"";
  // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control bytes.
  for (unsigned char c : text)
  {
    if (c == '"' || c == '\\')
    {
      out += '\\';
      out += static_cast<char>(c);
    }
    else if (c < 0x20)
    {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    }
    else
      out += static_cast<char>(c);
  }
  return out + '"';
}

// The planners refuse a track whose splines are not finite (coordinates so
// large that the fit overflows).
bool splinesFinite(const std::vector<geometry_msgs::Point>& points)
{
  NaturalCubicSpline x, y;
  double max_t = 0.0;
  return buildSplinesFromWaypoints(points, &x, &y, &max_t) && splinesAreFinite(x, y);
}
}  // namespace

const char* pairFormat(TrackReader reader)
{
  return reader == TrackReader::car_model ? "%lf,%lf" : "%lf %lf";
}

TrackCheck checkTrackFile(TrackReader reader, const std::string& path, double scale)
{
  std::vector<geometry_msgs::Point> points;
  TrackLoadReport report = loadTrackPoints(path, pairFormat(reader), scale, &points);
  // A single pair also counts as zero_length and would be refused anyway; this fault selects the
  // message about needing two points.
  if (report.fault == TrackFault::None && report.pairs == 1 && reader == TrackReader::car_model)
    report.fault = TrackFault::TooFewPoints;
  // Fitted only when nothing else is wrong, so an earlier fault keeps its own message.
  if (report.fault == TrackFault::None && !points.empty() && !report.zero_length && !splinesFinite(points))
    report.fault = TrackFault::NotFinite;
  TrackCheck check;
  check.message = trackRefusal(path, report);
  check.ok = check.message.empty();
  check.warning = trackWarning(path, report);
  check.points = points.size();
  check.length_m = report.length_m;
  check.closed = report.closed;
  check.duplicates_dropped = report.duplicates_dropped;
  return check;
}

std::string trackCheckJson(const TrackCheck& check)
{
  char length[32];
  // 17 significant digits bring back the same double; JSON has no infinity or NaN, so null stands
  // for those below.
  std::snprintf(length, sizeof length, "%.17g", std::isfinite(check.length_m) ? check.length_m : 0.0);
  return std::string("{\"ok\": ") + (check.ok ? "true" : "false") + ", \"message\": " + jsonString(check.message) +
         ", \"warning\": " + jsonString(check.warning) + ", \"points\": " + std::to_string(check.points) +
         ", \"length_m\": " + (std::isfinite(check.length_m) ? length : "null") +
         ", \"closed\": " + (check.closed ? "true" : "false") +
         ", \"duplicates_dropped\": " + std::to_string(check.duplicates_dropped) + "}";
}
}  // namespace PathPlanner
