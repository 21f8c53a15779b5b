#pragma once
// Loading a track file into points, and what a load found: the outcome both
// planner builds keep in `load_report_`, so that a node can say exactly why
// it refuses a track ("cannot read" only for a file it could not read).

#include <planner_core/track_file.h>
#include <planner_core/track_reader.h>

#include <geometry_msgs/Point.h>
#include <natural_spline/natural_cubic_spline.h>

#include <cstddef>
#include <string>
#include <vector>

namespace PathPlanner
{
enum class TrackFault
{
  None,
  CannotOpen,        // the file could not be opened (missing, no permission)
  ReadError,         // opened but not readable (a folder, an I/O error)
  ChangedWhileRead,  // the file kept changing while it was read
  NotANumber,        // text, a header line, binary data or a non-finite value where a number belongs
  IncompletePair,    // the file ends after an x without its y
  TooFewPoints,      // car_model: a single pair is no spline
  NotFinite          // coordinates so large (or so scaled) that they, the spline or its tables are not finite
};

struct TrackLoadReport
{
  TrackFault fault = TrackFault::None;
  int error_number = 0;        // errno of CannotOpen and ReadError
  std::size_t pairs = 0;       // pairs read (before the reading ended)
  bool zero_length = false;    // at least one pair, all at one point: the track has no length
  geometry_msgs::Point first;  // the first pair read (scaled), for messages
};

// Reads the whole file once (readWholeTrackFile), then its pairs with the
// fscanf format `pair_format` and `scale` into *points (appended). Points are
// appended only from a file read whole; the report says how far the pairs
// went and whether all the points coincide.
TrackLoadReport loadTrackPoints(const std::string& filename, const char* pair_format, double scale,
                                std::vector<geometry_msgs::Point>* points,
                                const StableReadSettings& settings = trackReadSettings());

// Every coefficient of both splines finite.
bool splinesAreFinite(const natural_spline::NaturalCubicSpline& x, const natural_spline::NaturalCubicSpline& y);

// Every value of `values` from index `from` on finite.
bool allFinite(const std::vector<double>& values, std::size_t from);

// Why the track of `filename` cannot drive a controller, one sentence naming
// the file and the cause (a file without any pair and a track of no length
// included); "" when it can.
std::string trackRefusal(const std::string& filename, const TrackLoadReport& report);
}  // namespace PathPlanner
