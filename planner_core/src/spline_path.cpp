/*
 * Fits one natural cubic spline to the waypoints' x and one to their y over a shared parameter,
 * the waypoint index, so t = 1 is the second waypoint.
 */
#include "planner_core/spline_path.h"

namespace PathPlanner
{
bool buildSplinesFromWaypoints(const std::vector<geometry_msgs::Point>& waypoints, NaturalCubicSpline* spline_x,
                               NaturalCubicSpline* spline_y, double* spline_max_t)
{
  const std::size_t n = waypoints.size();
  // Without waypoints the outputs stay untouched; a single one gives spline_max_t = 0.
  if (n < 1)
    return false;
  std::vector<double> x_list(n), y_list(n), t_list(n);
  double t = 0.0;
  for (std::size_t i = 0; i < n; ++i)
  {
    x_list[i] = waypoints[i].x;
    y_list[i] = waypoints[i].y;
    t_list[i] = t;
    t += 1.0;
  }
  *spline_max_t = t_list[n - 1];
  // The knots 0, 1, ..., n-1 are finite and increasing, so both fits succeed.
  spline_x->fit(t_list, x_list);
  spline_y->fit(t_list, y_list);
  return true;
}
}  // namespace PathPlanner
