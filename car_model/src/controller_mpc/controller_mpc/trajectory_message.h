#pragma once

#include <geometry_msgs/PoseArray.h>
#include <tf/transform_datatypes.h>

namespace SimControl
{
// A display trajectory: one pose per point, in order, at (x, y, 0) with the
// orientation of the point's yaw; frame "map", stamp and sequence left 0.
// Serves every point type with x, y and yaw fields (reference poses and
// predicted controller states).
template <class Points>
geometry_msgs::PoseArray toPoseArray(const Points& points)
{
  geometry_msgs::PoseArray array;
  array.header.frame_id = "map";
  array.poses.reserve(points.size());
  for (const auto& point : points)
  {
    geometry_msgs::Pose pose;
    pose.position.x = point.x;
    pose.position.y = point.y;
    pose.position.z = 0.0;
    pose.orientation = tf::createQuaternionMsgFromYaw(point.yaw);
    array.poses.push_back(pose);
  }
  return array;
}
}  // namespace SimControl
