#include "pure_pursuit_law.h"

#include <cmath>

#include <vehicle_work/pose_topics.h>

namespace PurePursuit
{
double steeringToward(double x, double y, double yaw, double target_x, double target_y)
{
  const double dx = target_x - x;
  const double dy = target_y - y;
  double ld = std::sqrt(dx * dx + dy * dy);
  if (ld < kMinLookahead)
    ld = kMinLookahead;
  const double alpha = PoseTopics::wrapAngle(std::atan2(dy, dx) - yaw);
  double delta = std::atan2(2.0 * kWheelbase * std::sin(alpha), ld);
  if (std::fabs(delta) > kMaxSteer)
    delta = delta > 0.0 ? kMaxSteer : -kMaxSteer;
  return delta;
}

int advanceTarget(int target_index, double x, double y, const std::vector<PathPlanner::PoseStamped>& trajectory)
{
  const int size = static_cast<int>(trajectory.size());
  if (target_index < 0 || target_index >= size - 1)
    return target_index;
  const PathPlanner::PoseStamped& target = trajectory[static_cast<std::size_t>(target_index)];
  const double dx = target.x - x;
  const double dy = target.y - y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  return distance < kTargetReachDistance ? target_index + 1 : target_index;
}
}  // namespace PurePursuit
