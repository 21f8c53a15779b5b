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
  NotATrackFile,     // a FIFO, a device or a socket: never opened for reading
  NotANumber,        // text, a header line, binary data or a non-finite value where a number belongs
  IncompletePair,    // the file ends after an x without its y
  TooFewPoints,      // car_model: a single pair is no spline
  NotFinite          // coordinates so large (or so scaled) that they, the spline or its tables are not finite
};

// The file was not read whole (nothing of it may be used): CannotOpen,
// ReadError, ChangedWhileRead, NotATrackFile.
bool fileNotRead(TrackFault fault);

struct TrackLoadReport
{
  TrackFault fault = TrackFault::None;
  int error_number = 0;                // errno of CannotOpen and ReadError
  std::size_t pairs = 0;               // pairs read (before the reading ended)
  bool zero_length = false;            // at least one pair, all at one point: the track has no length
  geometry_msgs::Point first;          // the first pair read (scaled), for messages
  const char* kind = "";               // what the path is, for NotATrackFile ("a FIFO", ...)
  std::size_t duplicates_dropped = 0;  // points that repeated the one before them, dropped
  double length_m = 0.0;               // along the points kept (scaled), m
  bool too_short = false;              // points kept, but length_m below kMinTrackLength
  bool closed = false;                 // the points kept make a closed track (isClosedTrack)
  // Where a NotANumber reading stopped: the line (from 1) and its text (at
  // most 60 bytes), and whether what stood there was a comma (a reader of
  // pairs apart by white space) or a line of words before any pair (a header).
  std::size_t stop_line = 0;
  std::string stop_text;
  bool stopped_at_comma = false;
  bool stopped_at_header = false;
};

// Reads the whole file once (readWholeTrackFile), then its pairs with the
// fscanf format `pair_format` and `scale` into *points (appended), each
// point that repeats the one before it dropped (dropRepeatedPoints). Points
// are appended only from a file read whole; the report says how far the
// pairs went, how many repeats were dropped, how long the track is and
// whether it closes or all its points coincide.
TrackLoadReport loadTrackPoints(const std::string& filename, const char* pair_format, double scale,
                                std::vector<geometry_msgs::Point>* points,
                                const StableReadSettings& settings = trackReadSettings());

// Every coefficient of both splines finite.
bool splinesAreFinite(const natural_spline::NaturalCubicSpline& x, const natural_spline::NaturalCubicSpline& y);

// Every value of `values` from index `from` on finite.
bool allFinite(const std::vector<double>& values, std::size_t from);

// Why the track of `filename` cannot drive a controller, one sentence naming
// the file and the cause (a file without any pair, a track of no length and
// one shorter than kMinTrackLength included); "" when it can.
std::string trackRefusal(const std::string& filename, const TrackLoadReport& report);

// What a node warns about a track it drives, one sentence naming the file
// (repeated points dropped); "" when there is nothing to say.
std::string trackWarning(const std::string& filename, const TrackLoadReport& report);
}  // namespace PathPlanner
