/*
 * Turns a track file into points, the points into a curve, and positions along that curve into
 * distance and progress. The start pose and the measure share one spline fit, so the car starts on
 * the curve it is measured against. The measure samples the curve into a polyline with its running
 * length, and nearest() projects a position onto it. The arc lengths that gives are the kind of
 * series coveredShare() sums into a share of the track.
 */
#include <closed_loop/track_measure.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <natural_spline/natural_cubic_spline.h>
#include <planner_core/closed_track.h>
#include <planner_core/track_file.h>

namespace closed_loop
{
std::vector<Point> readTrackPoints(const std::string& path, double scale)
{
  // Read as the planners read it: only a regular file, never blocking on a FIFO.
  PathPlanner::TrackFileContent content = PathPlanner::readWholeTrackFile(path);
  if (content.status == PathPlanner::TrackFileStatus::NotRegular)
    throw std::runtime_error(path + " is " + content.kind + ", not a track file");
  if (content.status != PathPlanner::TrackFileStatus::Read)
    throw std::runtime_error("cannot open track file " + path);
  std::string all = std::move(content.bytes);
  // Commas become blanks, so line breaks and separators no longer matter and the numbers are
  // simply paired in order. With scale 0.5, "1,2 3,4 5" gives (0.5, 1) and (1.5, 2); the unpaired
  // 5 is dropped.
  std::replace(all.begin(), all.end(), ',', ' ');
  std::istringstream tokens(all);
  std::vector<double> numbers;
  std::string token;
  while (tokens >> token)
  {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    // The whole token must be a finite number: "3m" does not count as 3. The first token that
    // fails ends the reading, and the numbers before it are kept.
    if (end == token.c_str() || *end != '\0' || !std::isfinite(value))
      break;
    numbers.push_back(value);
  }
  std::vector<Point> points;
  for (size_t i = 0; i + 1 < numbers.size(); i += 2)
    points.push_back({numbers[i] * scale, numbers[i + 1] * scale});
  return points;
}

namespace
{
// The natural cubic splines x(t), y(t) through the points, knot i at t = i.
void fitTrack(const std::vector<Point>& points, natural_spline::NaturalCubicSpline* sx,
              natural_spline::NaturalCubicSpline* sy)
{
  if (points.size() < 2)
    throw std::invalid_argument("a track needs two points");
  std::vector<double> t, xs, ys;
  for (size_t i = 0; i < points.size(); ++i)
  {
    t.push_back(static_cast<double>(i));
    xs.push_back(points[i].x);
    ys.push_back(points[i].y);
  }
  if (!sx->fit(t, xs) || !sy->fit(t, ys))
    throw std::invalid_argument("no spline through the track's points");
}
}  // namespace

StartPose trackStart(const std::vector<Point>& points)
{
  natural_spline::NaturalCubicSpline sx, sy;
  fitTrack(points, &sx, &sy);
  double dx = sx.derivative(0.0), dy = sy.derivative(0.0);
  // A zero derivative has no direction, so the heading falls back to the chord from the first
  // point to the second.
  if (dx == 0.0 && dy == 0.0)
  {
    dx = points[1].x - points[0].x;
    dy = points[1].y - points[0].y;
  }
  return {points[0].x, points[0].y, std::atan2(dy, dx)};
}

TrackMeasure::TrackMeasure(const std::vector<Point>& points, int samples_per_piece)
{
  if (samples_per_piece < 1)
    throw std::invalid_argument("a track needs a sampling of at least one per piece");
  natural_spline::NaturalCubicSpline sx, sy;
  fitTrack(points, &sx, &sy);
  // Five points at 10 samples per piece make 4 pieces and 40 steps; the loop below includes both
  // ends and stores 41 points.
  const int samples = static_cast<int>(points.size() - 1) * samples_per_piece;
  cum_.push_back(0.0);
  for (int k = 0; k <= samples; ++k)
  {
    // Dividing the index, rather than adding up a step, keeps rounding from building up, and the
    // last sample falls exactly on the last knot.
    const double u = static_cast<double>(k) / samples_per_piece;
    const Point p{sx(u), sy(u)};
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
      throw std::invalid_argument("the spline through the track's points is not finite");
    // Keeps cum_ as long as polyline_: cum_[i] is the length from the start to polyline_[i], the
    // first being 0.
    if (!polyline_.empty())
      cum_.push_back(cum_.back() + std::hypot(p.x - polyline_.back().x, p.y - polyline_.back().y));
    polyline_.push_back(p);
  }
  // The planners' closed-track rule, the one every program uses.
  std::vector<geometry_msgs::Point> as_points(points.size());
  for (size_t i = 0; i < points.size(); ++i)
  {
    as_points[i].x = points[i].x;
    as_points[i].y = points[i].y;
  }
  closed_ = PathPlanner::isClosedTrack(as_points);
}

TrackMeasure::Nearest TrackMeasure::nearest(double x, double y) const
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN would lose every comparison below and come out as an infinite distance, so the answer is
  // NaN for both figures instead.
  if (!std::isfinite(x) || !std::isfinite(y))
    return {nan, nan};
  double best_d2 = std::numeric_limits<double>::infinity();
  double best_arc = nan;
  for (size_t i = 0; i + 1 < polyline_.size(); ++i)
  {
    const Point& a = polyline_[i];
    const double ux = polyline_[i + 1].x - a.x, uy = polyline_[i + 1].y - a.y;
    // The floor avoids a division by zero where two samples coincide; u is then 0 and the distance
    // is the one to that point.
    const double len2 = std::max(ux * ux + uy * uy, 1e-18);
    // The clamp keeps the foot point on the segment. From (0, 0) to (2, 0), the position (3, 1)
    // gives 6 / 4 = 1.5, cut to 1: the distance is taken to the end point, about 1.41.
    const double u = std::clamp(((x - a.x) * ux + (y - a.y) * uy) / len2, 0.0, 1.0);
    const double dx = a.x + u * ux - x, dy = a.y + u * uy - y;
    const double d2 = dx * dx + dy * dy;
    // On a tie the earlier segment wins, so a position at the shared start and end of a lap gets
    // arc 0, not the full length.
    if (d2 < best_d2)
    {
      best_d2 = d2;
      best_arc = cum_[i] + u * std::sqrt(len2);
    }
  }
  return {std::sqrt(best_d2), best_arc};
}

// Returns the furthest net progress as a share of length: driving back lowers progress but not
// best, so going over a stretch twice does not count it twice. on_track needs an entry for each
// one in arc.
double coveredShare(const std::vector<double>& arc, const std::vector<bool>& on_track, double length, bool closed,
                    double max_step)
{
  double progress = 0.0, best = 0.0;
  for (size_t k = 0; k + 1 < arc.size(); ++k)
  {
    if (!on_track[k] || !on_track[k + 1])
      continue;
    double step = arc[k + 1] - arc[k];
    // Takes the shorter way round a closed track. With length 100, going from 99 to 1 is a step of
    // -98; adding 50 gives -48, the wrap makes it 52, and taking 50 off leaves 2. The inner fmod
    // keeps the sign, hence the added length.
    if (closed && length > 0.0)
      step = std::fmod(std::fmod(step + length / 2.0, length) + length, length) - length / 2.0;
    // A longer step is a jump of the nearest point, not driving, and is left out without being
    // made up later.
    if (std::fabs(step) <= max_step)
    {
      progress += step;
      best = std::max(best, progress);
    }
  }
  return length > 0.0 ? best / length : 0.0;
}
}  // namespace closed_loop
