/*
 * Places points at near-equal arc length along a natural cubic spline curve through the input
 * points. The x and y splines share the point index as parameter; a running sum of short chords
 * maps that parameter to length, and each cut is looked up in that table.
 */
#include "planner_core/resample.h"

#include <natural_spline/natural_cubic_spline.h>

#include <algorithm>
#include <cmath>

namespace PathPlanner
{
namespace
{
constexpr int kChordsPerPiece = 32;
}  // namespace

bool resampleByArcLength(const std::vector<geometry_msgs::Point>& points, double spacing,
                         std::vector<geometry_msgs::Point>* out)
{
  out->clear();
  if (!(std::isfinite(spacing) && spacing > 0.0) || points.size() < 2)
    return false;
  std::vector<double> t, x, y;
  for (std::size_t i = 0; i < points.size(); ++i)
  {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
      return false;
    t.push_back(static_cast<double>(i));
    x.push_back(points[i].x);
    y.push_back(points[i].y);
  }
  natural_spline::NaturalCubicSpline sx, sy;
  if (!sx.fit(t, x) || !sy.fit(t, y))
    return false;
  // Arc length at each chord end.
  const int chords = static_cast<int>(points.size() - 1) * kChordsPerPiece;
  std::vector<double> u(chords + 1), s(chords + 1, 0.0);
  for (int k = 0; k <= chords; ++k)
  {
    u[k] = static_cast<double>(k) / kChordsPerPiece;
    if (k > 0)
      s[k] = s[k - 1] + std::hypot(sx(u[k]) - sx(u[k - 1]), sy(u[k]) - sy(u[k - 1]));
  }
  const double length = s.back();
  if (!(std::isfinite(length) && length > 0.0))
    return false;
  // Rounds to whole cuts so that they come out equal: length 10 with spacing 3 gives 3 cuts of
  // 3.33 and 4 points.
  const int cuts = std::max(1, static_cast<int>(std::lround(length / spacing)));
  out->push_back(points.front());
  std::size_t k = 0;
  for (int j = 1; j < cuts; ++j)
  {
    const double target = length * j / cuts;
    // Targets only grow, so k carries on from the last cut; s.back() is never below a target,
    // which keeps k + 1 inside the table.
    while (k + 1 < s.size() && s[k + 1] < target)
      ++k;
    const double w = s[k + 1] > s[k] ? (target - s[k]) / (s[k + 1] - s[k]) : 0.0;
    const double at = u[k] + w * (u[k + 1] - u[k]);
    geometry_msgs::Point p;
    p.x = sx(at);
    p.y = sy(at);
    out->push_back(p);
  }
  // The end points are copied from the input, not evaluated.
  out->push_back(points.back());
  return true;
}
}  // namespace PathPlanner
