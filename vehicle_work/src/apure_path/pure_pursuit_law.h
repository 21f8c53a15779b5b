#pragma once
// Geometry of the pure-pursuit node: the steering law toward the target pose
// and the rule that moves the target along each tick's trajectory.

#include <vector>

#include <planner_core/pose_stamped.h>

namespace PurePursuit
{
constexpr double kWheelbase = 0.32;               // m
constexpr double kMaxSteer = 0.5235987755982988;  // pi/6, rad
constexpr double kMinLookahead = 0.1;             // m
constexpr double kTargetReachDistance = 0.25;     // m

// Pure-pursuit steering toward (target_x, target_y) from the car at
// (x, y) heading yaw:
//   ld = max(|target - car|, 0.1), alpha = atan2(dy, dx) - yaw brought into
//   [-pi, pi] by whole turns,
//   delta = atan2(2 * 0.32 * sin(alpha), ld), limited to +-pi/6.
// NaN when an input is not finite.
double steeringToward(double x, double y, double yaw, double target_x, double target_y, double wheelbase = kWheelbase,
                      double max_steer = kMaxSteer, double min_lookahead = kMinLookahead);

// The target index after this tick: one further along when the car is closer
// than 0.25 to the pose at target_index and that pose is not the last one;
// unchanged otherwise (also when target_index lies outside the trajectory).
int advanceTarget(int target_index, double x, double y, const std::vector<PathPlanner::PoseStamped>& trajectory,
                  double reach_distance = kTargetReachDistance);
}  // namespace PurePursuit
