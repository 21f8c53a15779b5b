#pragma once

#include <geometry_msgs/Point.h>
#include <natural_spline/natural_cubic_spline.h>

#include <vector>

namespace PathPlanner
{
// A track whose last way-point repeats its first (within 1e-6 m) after at
// least three other points: a loop, driven round and round. Natural end
// conditions would give it a corner where it closes (zero curvature at both
// ends, and in general two different headings); its splines close it with
// one heading and one curvature instead, and the reference runs on across
// the join. Both planner builds drive loops with them.
bool isClosedTrack(const std::vector<geometry_msgs::Point>& waypoints);

// The closing splines through a closed track: knot i at t = i as for the
// natural splines (spline_max_t = n - 1), clamped at both ends to one
// heading h, each end keeping the speed |(x', y')| of the natural splines
// there; h is the heading near the mean of the two natural end headings
// at which the curvatures at both ends are equal (the end second
// derivatives are affine in the end slopes, so three trial fits give them
// for any h). False, with nothing changed, when a fit is refused.
bool buildClosedSplines(const std::vector<geometry_msgs::Point>& waypoints,
                        natural_spline::NaturalCubicSpline* spline_x, natural_spline::NaturalCubicSpline* spline_y,
                        double* spline_max_t);
}  // namespace PathPlanner
