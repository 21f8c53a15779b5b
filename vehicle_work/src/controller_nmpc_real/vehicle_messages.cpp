#include "vehicle_messages.h"

#include <tf/transform_datatypes.h>

namespace VehicleMessages
{
namespace
{
geometry_msgs::Pose planarPose(double x, double y, double yaw)
{
  geometry_msgs::Pose p;
  p.position.x = x;
  p.position.y = y;
  p.position.z = 0.0;
  p.orientation = tf::createQuaternionMsgFromYaw(yaw);
  return p;
}
}  // namespace

nav_msgs::Path referenceRoad(const std::vector<double>& knot_x, const std::vector<double>& knot_y,
                             const ros::Time& stamp)
{
  nav_msgs::Path path;
  path.header.stamp = stamp;
  path.header.frame_id = "map";
  geometry_msgs::PoseStamped pose;
  pose.header.stamp = stamp;
  pose.header.frame_id = "map";
  const size_t n = std::min(knot_x.size(), knot_y.size());
  path.poses.reserve(n);
  for (size_t i = 0; i < n; ++i)
  {
    pose.pose.position.x = knot_x[i];
    pose.pose.position.y = knot_y[i];
    path.poses.push_back(pose);
  }
  return path;
}

void drivenPath(const ros::Time& stamp, nav_msgs::Path* path, geometry_msgs::PoseStamped* pose_template)
{
  path->header.stamp = stamp;
  path->header.frame_id = "map";
  path->poses.clear();
  pose_template->header.stamp = stamp;
  pose_template->header.frame_id = "map";
}

void plannedTrajectory(const std::vector<PathPlanner::PoseStamped>& reference, geometry_msgs::PoseArray* out)
{
  out->header.frame_id = "map";
  out->poses.clear();
  for (const auto& r : reference)
    out->poses.push_back(planarPose(r.x, r.y, r.yaw));
}

void predictedTrajectory(const std::vector<VehicleCycle::DrawnPose>& drawn, geometry_msgs::PoseArray* out)
{
  out->header.frame_id = "map";
  out->poses.clear();
  for (const auto& d : drawn)
    out->poses.push_back(planarPose(d.x, d.y, d.yaw));
}
}  // namespace VehicleMessages
