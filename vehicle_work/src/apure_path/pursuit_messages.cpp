/*
 * Converts the trajectory from a start index onward into a display marker and a path message. Both
 * builders fill the header first, then test the index with the same helper, so a bad index gives a
 * valid but empty message. The caller passes one stamp for the whole message.
 */
#include "pursuit_messages.h"

#include <geometry_msgs/PoseStamped.h>
#include <node_support/yaw_quaternion.h>

namespace PurePursuit
{
namespace
{
// The lower bound is tested first because the loops cast the index to an unsigned type, where -1
// would become a huge value. An empty trajectory has no valid index.
bool inside(const std::vector<PathPlanner::PoseStamped>& trajectory, int from)
{
  return from >= 0 && from < static_cast<int>(trajectory.size());
}
}  // namespace

visualization_msgs::Marker trajectoryMarker(const std::vector<PathPlanner::PoseStamped>& trajectory, int from,
                                            const ros::Time& stamp)
{
  visualization_msgs::Marker marker;
  marker.header.frame_id = "map";
  marker.header.stamp = stamp;
  marker.ns = "trajectory";
  // Namespace and id stay the same in each message, so ADD replaces the line drawn before instead
  // of piling up new ones.
  marker.id = 0;
  marker.type = visualization_msgs::Marker::LINE_STRIP;
  marker.action = visualization_msgs::Marker::ADD;
  marker.scale.x = 0.1;
  marker.color.r = 1.0;
  marker.color.g = 0.0;
  marker.color.b = 0.0;
  marker.color.a = 1.0;
  if (!inside(trajectory, from))
    return marker;
  for (std::size_t i = static_cast<std::size_t>(from); i < trajectory.size(); ++i)
  {
    geometry_msgs::Point p;
    p.x = trajectory[i].x;
    p.y = trajectory[i].y;
    p.z = 0.0;
    marker.points.push_back(p);
  }
  return marker;
}

nav_msgs::Path trajectoryPath(const std::vector<PathPlanner::PoseStamped>& trajectory, int from, const ros::Time& stamp)
{
  nav_msgs::Path path;
  path.header.frame_id = "map";
  path.header.stamp = stamp;
  if (!inside(trajectory, from))
    return path;
  for (std::size_t i = static_cast<std::size_t>(from); i < trajectory.size(); ++i)
  {
    geometry_msgs::PoseStamped pose;
    pose.header.frame_id = "map";
    pose.header.stamp = stamp;
    pose.pose.position.x = trajectory[i].x;
    pose.pose.position.y = trajectory[i].y;
    pose.pose.position.z = 0.0;
    pose.pose.orientation = node_support::yawQuaternion(trajectory[i].yaw);
    path.poses.push_back(pose);
  }
  return path;
}
}  // namespace PurePursuit
