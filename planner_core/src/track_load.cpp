/*
 * Loads the point pairs of a track file and words the reasons to refuse it or warn about it. The
 * file is first read whole into memory, then parsed from that copy, and the new points are
 * measured and cleared of repeats. Everything learned goes into a TrackLoadReport, from which
 * trackRefusal and trackWarning later build their texts without touching the file again.
 */
#include "planner_core/track_load.h"

#include "planner_core/track_shape.h"

#include <algorithm>
#include <cctype>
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
  // Reached only by a value outside the enumerators; it counts as a failed read, not as success.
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
    case TrackFileStatus::NotRegular:
      return TrackFault::NotATrackFile;
  }
  return TrackFault::ReadError;
}

// Compares x and y exactly, without tolerance; an empty range gives true.
bool allAt(const std::vector<geometry_msgs::Point>& points, std::size_t from, const geometry_msgs::Point& p)
{
  for (std::size_t i = from; i < points.size(); ++i)
    if (points[i].x != p.x || points[i].y != p.y)
      return false;
  return true;
}

// The line of `bytes` that holds `offset`, and what stands there.
void describeStop(const std::string& bytes, long offset, TrackLoadReport* report)
{
  // ftell gives -1 when it fails; the report then names no line.
  if (offset < 0 || static_cast<std::size_t>(offset) > bytes.size())
    return;
  std::size_t at = static_cast<std::size_t>(offset);
  // fscanf stops on the character it could not take, or past white space.
  while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
    ++at;
  // Searching from at - 1 leaves out a newline at the stop itself. In "1 2\nx y" the stop is at
  // offset 4, the newline at 3, so begin is 4 and the line number 2.
  const std::size_t begin = at == 0 ? 0 : bytes.rfind('\n', at - 1) + 1;  // npos + 1 == 0
  std::size_t end = bytes.find('\n', begin);
  if (end == std::string::npos)
    end = bytes.size();
  report->stop_line = 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + begin, '\n'));
  // At most 60 bytes are quoted, so a binary file without newlines cannot flood the message.
  std::string line = bytes.substr(begin, std::min<std::size_t>(end - begin, 60));
  // Files with CRLF line ends leave a carriage return here, which would otherwise show as '?'.
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  // Quoted in log lines and JSON: control bytes and bytes beyond ASCII (a
  // byte-order mark, binary data) shown as '?'.
  for (char& c : line)
    if (!std::isprint(static_cast<unsigned char>(c)))
      c = '?';
  report->stop_text = line;
  report->stopped_at_comma = at < bytes.size() && bytes[at] == ',';
  bool words = false;
  for (char c : line)
    words = words || std::isalpha(static_cast<unsigned char>(c));
  // Letters make a header only before the first pair; after that they are reported as a plain bad
  // line.
  report->stopped_at_header = report->pairs == 0 && words;
}

bool finitePiece(const natural_spline::CubicPiece& p)
{
  return std::isfinite(p.c0) && std::isfinite(p.c1) && std::isfinite(p.c2) && std::isfinite(p.c3);
}
}  // namespace

// Groups the faults where no usable content was obtained, as against content that was read but is
// wrong.
bool fileNotRead(TrackFault fault)
{
  return fault == TrackFault::CannotOpen || fault == TrackFault::ReadError || fault == TrackFault::ChangedWhileRead ||
         fault == TrackFault::NotATrackFile;
}

// Appends to *points and leaves what was there alone. On a fault midway the pairs before it stay
// in *points and are still measured, so callers must look at the fault before using them.
TrackLoadReport loadTrackPoints(const std::string& filename, const char* pair_format, double scale,
                                std::vector<geometry_msgs::Point>* points, const StableReadSettings& settings)
{
  TrackLoadReport report;
  TrackFileContent content = readWholeTrackFile(filename, settings);
  report.fault = faultOfFile(content.status);
  report.error_number = content.error_number;
  report.kind = content.kind;
  // An empty file leaves with no fault and 0 pairs, which trackRefusal words as holding no point
  // pair; fmemopen may refuse a size of 0.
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
  // Marks where this file's points begin; the steps below must not touch or measure earlier ones.
  const std::size_t start = points->size();
  const TrackReadResult read = readTrackPairs(memory, pair_format, scale, points);
  // The position has to be taken before the stream is closed; describeStop needs it.
  const long stopped_at = std::ftell(memory);
  std::fclose(memory);
  report.fault = faultOfRead(read.status);
  // Counts pairs as read, so it can exceed the number of points kept once repeats are dropped.
  report.pairs = read.pairs;
  if (report.fault == TrackFault::NotANumber)
    describeStop(content.bytes, stopped_at, &report);
  if (read.pairs > 0)
  {
    report.first = (*points)[start];
    report.zero_length = allAt(*points, start, report.first);
    report.duplicates_dropped = dropRepeatedPoints(points, start);
    report.length_m = polylineLength(*points, start);
    // The negated form also marks a NaN length as too short.
    report.too_short = !(report.length_m >= kMinTrackLength);
    // isClosedTrack takes a whole vector, so this file's points are copied out from behind any
    // earlier ones.
    const std::vector<geometry_msgs::Point> kept(points->begin() + static_cast<std::ptrdiff_t>(start), points->end());
    report.closed = isClosedTrack(kept);
  }
  return report;
}

// Tests the coefficients, not sampled values: finite coordinates can still overflow during the
// fit.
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

// With from, a caller can check just the values appended since an earlier size; an empty range
// counts as finite.
bool allFinite(const std::vector<double>& values, std::size_t from)
{
  for (std::size_t i = from; i < values.size(); ++i)
    if (!std::isfinite(values[i]))
      return false;
  return true;
}

// An empty result means the track is accepted. Faults of reading come first, since the pair counts
// and lengths mean nothing without content.
std::string trackRefusal(const std::string& filename, const TrackLoadReport& report)
{
  std::ostringstream why;
  if (report.fault == TrackFault::CannotOpen || report.fault == TrackFault::ReadError)
  {
    why << "Cannot read track file " << filename << ": " << std::strerror(report.error_number);
    return why.str();
  }
  if (report.fault == TrackFault::NotATrackFile)
  {
    why << "Track file " << filename << " is " << report.kind << ", not a track file";
    return why.str();
  }
  why << "Track file " << filename << ' ';
  // pairs counts the good ones, so after 4 pairs the trouble lies in pair 5.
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
      // The most specific hint wins: a header line that also has commas is reported as a header.
      // With stop_line 0 no line is quoted.
      if (report.stopped_at_header)
        why << "; line " << report.stop_line << " is a header line, \"" << report.stop_text
            << "\": a track file holds number pairs only";
      else if (report.stopped_at_comma)
        why << "; line " << report.stop_line << ", \"" << report.stop_text
            << "\", has a comma where this reader takes white space between x and y";
      else if (report.stop_line > 0)
        why << "; line " << report.stop_line << " reads \"" << report.stop_text << "\"";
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
      // Only a report without a fault gets here. Zero length is tested before too_short, so that
      // its message can name the point where all pairs lie.
      if (report.pairs == 0)
        why << "holds no point pair";
      else if (report.zero_length)
        why << "is a track of no length: all its " << report.pairs << " points lie at (" << report.first.x << ", "
            << report.first.y << ")";
      else if (report.too_short)
        why << "is a track of only " << report.length_m << " m (at this scale): a track must be at least "
            << kMinTrackLength << " m long";
      else
        return "";
      break;
  }
  return why.str();
}

// Independent of trackRefusal: a refused track can carry a warning as well.
std::string trackWarning(const std::string& filename, const TrackLoadReport& report)
{
  if (report.duplicates_dropped == 0)
    return "";
  std::ostringstream why;
  why << "Track file " << filename << ": " << report.duplicates_dropped << " repeated "
      << (report.duplicates_dropped == 1 ? "point" : "points")
      << " (the same as the point before) dropped; the track keeps the other points";
  return why.str();
}
}  // namespace PathPlanner
