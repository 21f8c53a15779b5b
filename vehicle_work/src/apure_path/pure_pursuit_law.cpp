/*
 * Computes a steering angle from a pose and a target point, and moves a target index along a
 * trajectory by at most one pose per call, keeping no state of its own.
 */
#include "pure_pursuit_law.h"

#include <cmath>

#include <planner_core/angles.h>

namespace PurePursuit
{
double steeringToward(double x, double y, double yaw, double target_x, double target_y, double wheelbase,
                      double max_steer, double min_lookahead)
{
  const double dx = target_x - x;
  const double dy = target_y - y;
  double ld = std::sqrt(dx * dx + dy * dy);
  if (ld < min_lookahead)
    ld = min_lookahead;
  const double alpha = HeadingWrap::byWholeTurns(std::atan2(dy, dx) - yaw);
  // With wheelbase 0.32, ld 1.0 and alpha pi/2 this is atan2(0.64, 1.0), about 0.57 rad, which the
  // default limit cuts to 0.5236.
  double delta = std::atan2(2.0 * wheelbase * std::sin(alpha), ld);
  // NaN compares false, so it passes through unlimited and the caller can detect it.
  if (std::fabs(delta) > max_steer)
    delta = delta > 0.0 ? max_steer : -max_steer;
  return delta;
}

int advanceTarget(int target_index, double x, double y, const std::vector<PathPlanner::PoseStamped>& trajectory,
                  double reach_distance)
{
  const int size = static_cast<int>(trajectory.size());
  if (target_index < 0 || target_index >= size - 1)
    return target_index;
  const PathPlanner::PoseStamped& target = trajectory[static_cast<std::size_t>(target_index)];
  const double dx = target.x - x;
  const double dy = target.y - y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  return distance < reach_distance ? target_index + 1 : target_index;
}
}  // namespace PurePursuit
