#pragma once

// The messages of one control tick and the order in which they go out.
// Header-only and templated on the publisher, so that a test can record what
// a tick publishes without a ROS master.

#include <geometry_msgs/PoseArray.h>
#include <geometry_msgs/Twist.h>
#include <node_support/yaw_quaternion.h>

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
    pose.orientation = node_support::yawQuaternion(point.yaw);
    array.poses.push_back(pose);
  }
  return array;
}

// The command for the car simulator: linear.x the acceleration (m/s^2, not a
// speed), angular.z the steering angle (rad), every other field 0.
inline geometry_msgs::Twist commandMessage(double steer_angle, double accel)
{
  geometry_msgs::Twist cmd_vel;
  cmd_vel.linear.x = accel;
  cmd_vel.angular.z = steer_angle;
  return cmd_vel;
}

// Publishes one tick: "cmd_vel" first, so that the command leaves as early as
// possible, then the reference ("planned_trajectory") and the prediction
// ("predicted_trajectory") for display.
template <class Publisher, class Track, class Prediction>
void publishTick(const Publisher& cmd_vel_pub, const Publisher& trajectory_pub, const Publisher& prediction_pub,
                 double steer_angle, double accel, const Track& track, const Prediction& prediction_output)
{
  cmd_vel_pub.publish(commandMessage(steer_angle, accel));
  trajectory_pub.publish(toPoseArray(track));
  prediction_pub.publish(toPoseArray(prediction_output));
}
}  // namespace SimControl
