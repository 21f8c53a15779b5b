// The simulators' own report of where the car really is, for recording and
// for the tracking figures (the pose topics may carry noise).
//
//   "sim/true_state"           nav_msgs/Odometry: header.frame_id "map" (the
//                              track frame), child_frame_id "base_link";
//                              pose.position = (x, y, 0) of the CG, m;
//                              pose.orientation = rotation by yaw about z;
//                              twist.linear.x / .y = v_x / v_y in the car
//                              frame, m/s; twist.angular.z = yaw rate, rad/s;
//                              covariances 0
//   "sim/true_steering_angle"  std_msgs/Float32, front-wheel angle, rad
//   tf "map" -> "base_link"    the same pose, for rviz and tf tools
// Both topic names are relative, so they live in the node's namespace.
#pragma once

#include <nav_msgs/Odometry.h>
#include <ros/ros.h>
#include <tf2_ros/transform_broadcaster.h>

namespace vehicle_sim
{

struct TrueState
{
  double x = 0, y = 0, yaw = 0;    // m, m, rad
  double v_x = 0, v_y = 0, r = 0;  // m/s, m/s, rad/s
  double steer = 0;                // rad
};

nav_msgs::Odometry toOdometry(const TrueState& s, const ros::Time& stamp);

class TrueStatePublisher
{
public:
  explicit TrueStatePublisher(ros::NodeHandle& nh);
  void publish(const TrueState& s, const ros::Time& stamp);

private:
  ros::Publisher state_pub_;
  ros::Publisher steer_pub_;
  tf2_ros::TransformBroadcaster tf_;
};

}  // namespace vehicle_sim
