#pragma once

#include <geometry_msgs/Point.h>

namespace PathPlanner
{
inline namespace vehicle_work_build
{
// Signed curvature at B from its neighbours A (before) and C (after), taking
// the track locally as a graph y(x):
//   m = (C.y - B.y)/(C.x - B.x), m_prev = (B.y - A.y)/(B.x - A.x),
//   y'' = 2 (m - m_prev)/(C.x - A.x),  |curvature| = |y''| / (1 + m^2)^1.5,
// positive when the heading turns left (counter-clockwise) from AB to BC.
// 0 when any of the x steps C-B, B-A, C-A is below 1e-5 in magnitude. In 1/m.
double threePointCurvature(double ax, double ay, double bx, double by, double cx, double cy);
double threePointCurvature(const geometry_msgs::Point& a, const geometry_msgs::Point& b, const geometry_msgs::Point& c);

// Speed limit for a curvature, m/s: min(sqrt(6.37 / |curvature|), 30), with
// 6.37 m/s^2 = 0.65 g the allowed lateral acceleration; 30 on a straight.
double speedLimitForCurvature(double curvature);
}  // namespace vehicle_work_build
}  // namespace PathPlanner
