#pragma once

#include <geometry_msgs/Point.h>
#include <natural_spline/natural_cubic_spline.h>

#include <vector>

namespace PathPlanner
{
inline namespace car_model_build
{
// A track whose last way-point repeats its first (within 1e-6 m) after at
// least three other points: a loop, driven round and round. Natural end
// conditions would give it a corner where it closes (zero curvature at both
// ends, and in general two different headings); its splines are periodic
// instead, and the reference runs on across the join.
bool isClosedTrack(const std::vector<geometry_msgs::Point>& waypoints);

// The periodic splines through a closed track: knot i at t = i as for the
// natural splines (spline_max_t = n - 1), and x', x'' (y', y'') the same at
// both ends. Each is the clamped spline whose common end slope s makes the
// two end curvatures equal; both curvatures are affine in s, so two trial
// fits give s. False, with nothing changed, when a fit is refused.
bool buildClosedSplines(const std::vector<geometry_msgs::Point>& waypoints,
                        natural_spline::NaturalCubicSpline* spline_x, natural_spline::NaturalCubicSpline* spline_y,
                        double* spline_max_t);
}  // namespace car_model_build
}  // namespace PathPlanner
