#pragma once

#include <geometry_msgs/Point.h>

#include <vector>

namespace PathPlanner
{
inline namespace vehicle_work_build
{
// Thinning of a long track to about 200 points, dense where it bends.
// Point i weighs w_i = |c_i| + 1/weight_divisor, c_i its three-point
// curvature (0 at both ends). The indices are cut into windows of 50; a
// window of k points with weight W_win gets the quota b = ceil(200 W_win / W)
// of the total weight W. A window with b >= k keeps every point; otherwise it
// is cut from its start into b groups, the first b - r of q = k div b points
// and the last r = k mod b of q + 1, and keeps the first point of each.
// Tracks of 200 points or fewer keep everything.
//
// Returns one flag per point, true where the point is kept.
std::vector<bool> selectTrackPoints(const std::vector<geometry_msgs::Point>& points, double weight_divisor);
}  // namespace vehicle_work_build
}  // namespace PathPlanner
