#include "vehicle_work/path_planner_nearest_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PathPlanner
{
inline namespace vehicle_work_build
{
namespace
{
const double kScanStep = 0.01;
const double kStartParameter = 1e-4;  // how the first way-point is reported

// Steps 2 and 3 of the scan, shared by both forms: the first way-point, then
// the side of the track.
NearestPoint finishNearestPoint(const natural_spline::NaturalCubicSpline& spline_x,
                                const natural_spline::NaturalCubicSpline& spline_y,
                                const std::vector<geometry_msgs::Point>& waypoints, double x, double y, double best_t,
                                double best_d)
{
  if (!waypoints.empty())
  {
    const double dx = x - waypoints[0].x;
    const double dy = y - waypoints[0].y;
    const double d0 = std::sqrt(dx * dx + dy * dy);
    if (d0 < best_d)
    {
      best_d = d0;
      best_t = kStartParameter;
    }
  }
  if (std::isinf(best_d))  // no track to measure from
    return NearestPoint{best_t, std::numeric_limits<double>::quiet_NaN()};
  const double theta = std::atan2(spline_y.derivative(best_t), spline_x.derivative(best_t));
  const double lateral = (y - spline_y(best_t)) * std::cos(theta) - (x - spline_x(best_t)) * std::sin(theta);
  return NearestPoint{best_t, lateral < 0.0 ? -best_d : best_d};
}
}  // namespace

std::vector<double> tableSteps(double spline_max_t)
{
  std::vector<double> steps;
  for (double s = kScanStep; s < spline_max_t; s += kScanStep)
    steps.push_back(s);
  return steps;
}

NearestPoint scanNearestPointLiteral(const natural_spline::NaturalCubicSpline& spline_x,
                                     const natural_spline::NaturalCubicSpline& spline_y, double spline_max_t,
                                     const std::vector<geometry_msgs::Point>& waypoints, double x, double y)
{
  double best_d = std::numeric_limits<double>::infinity();
  double best_t = 0.0;
  for (double s = kScanStep; s < spline_max_t; s += kScanStep)
  {
    const double dx = x - spline_x(s);
    const double dy = y - spline_y(s);
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < best_d)
    {
      best_d = d;
      best_t = s;
    }
  }
  return finishNearestPoint(spline_x, spline_y, waypoints, x, y, best_t, best_d);
}

void NearestScanGrid::build(const natural_spline::NaturalCubicSpline& spline_x,
                            const natural_spline::NaturalCubicSpline& spline_y, double spline_max_t)
{
  s_ = tableSteps(spline_max_t);
  x_.resize(s_.size());
  y_.resize(s_.size());
  groups_.clear();
  for (std::size_t k = 0; k < s_.size(); ++k)
  {
    x_[k] = spline_x(s_[k]);
    y_[k] = spline_y(s_[k]);
    const bool new_piece = (k == 0) || spline_x.pieceIndex(s_[k]) != spline_x.pieceIndex(s_[k - 1]);
    if (new_piece)
      groups_.push_back(Group{k, k, x_[k], x_[k], y_[k], y_[k]});
    Group& g = groups_.back();
    g.end = k + 1;
    // NaN values leave the box as it is; such points never win anyway.
    g.min_x = std::min(g.min_x, x_[k]);
    g.max_x = std::max(g.max_x, x_[k]);
    g.min_y = std::min(g.min_y, y_[k]);
    g.max_y = std::max(g.max_y, y_[k]);
  }
}

namespace
{
// Squared distance from (x, y) to the box; never above the computed squared
// distance to any point in it, as every step (subtraction, square, sum)
// rounds monotonically.
double boxSquaredDistance(double x, double y, double min_x, double max_x, double min_y, double max_y)
{
  // Without branches: at most one of the two differences is positive.
  const double dx = std::max(std::max(min_x - x, x - max_x), 0.0);
  const double dy = std::max(std::max(min_y - y, y - max_y), 0.0);
  return dx * dx + dy * dy;
}

// A box can be skipped when every point in it is strictly farther than
// best_d after the square root: its squared distance exceeds best_d^2 by
// more than the roots' rounding.
bool boxIsFarther(double box_squared, double best_d)
{
  return box_squared > best_d * best_d * (1.0 + 1e-12);
}
}  // namespace

void NearestScanGrid::scanGroup(const Group& g, double x, double y, double* best_d, std::size_t* best_k) const
{
  for (std::size_t k = g.begin; k < g.end; ++k)
  {
    const double dx = x - x_[k];
    const double dy = y - y_[k];
    const double d = std::sqrt(dx * dx + dy * dy);
    // Groups are visited out of order: an equal distance wins only over an
    // earlier best at a larger s, which keeps the reference scan's
    // smallest-s rule (and, like it, never takes an infinite distance).
    if (d < *best_d || (d == *best_d && k < *best_k && *best_k < s_.size()))
    {
      *best_d = d;
      *best_k = k;
    }
  }
}

NearestPoint NearestScanGrid::nearest(const natural_spline::NaturalCubicSpline& spline_x,
                                      const natural_spline::NaturalCubicSpline& spline_y,
                                      const std::vector<geometry_msgs::Point>& waypoints, double x, double y) const
{
  double best_d = std::numeric_limits<double>::infinity();
  std::size_t best_k = s_.size();
  if (!groups_.empty())
  {
    // Start with the piece whose box lies nearest, for a tight bound early.
    std::size_t first = 0;
    double first_bound = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < groups_.size(); ++i)
    {
      const Group& g = groups_[i];
      const double bound = boxSquaredDistance(x, y, g.min_x, g.max_x, g.min_y, g.max_y);
      if (bound < first_bound)
      {
        first_bound = bound;
        first = i;
      }
    }
    scanGroup(groups_[first], x, y, &best_d, &best_k);
    for (std::size_t i = 0; i < groups_.size(); ++i)
    {
      const Group& g = groups_[i];
      if (i == first || boxIsFarther(boxSquaredDistance(x, y, g.min_x, g.max_x, g.min_y, g.max_y), best_d))
        continue;
      scanGroup(g, x, y, &best_d, &best_k);
    }
  }
  const double best_t = best_k < s_.size() ? s_[best_k] : 0.0;
  return finishNearestPoint(spline_x, spline_y, waypoints, x, y, best_t, best_d);
}
}  // namespace vehicle_work_build
}  // namespace PathPlanner
