/*
 * Converts the simulated state to an odometry message and sends that same pose out as a transform,
 * so the topic and tf agree in stamp, frames and numbers. The steering angle goes out last, as a
 * bare float.
 */
#include "true_state.h"

#include <cmath>

#include <std_msgs/Float32.h>

namespace vehicle_sim
{

nav_msgs::Odometry toOdometry(const TrueState& s, const ros::Time& stamp)
{
  nav_msgs::Odometry odom;
  odom.header.stamp = stamp;
  odom.header.frame_id = "map";
  odom.child_frame_id = "base_link";
  odom.pose.pose.position.x = s.x;
  odom.pose.pose.position.y = s.y;
  // Half-angle quaternion of a turn about z: yaw = pi/2 gives z = w = 0.7071. Yaw needs no
  // wrapping, since a further 2 pi flips both signs and leaves the same rotation.
  odom.pose.pose.orientation.z = std::sin(0.5 * s.yaw);
  odom.pose.pose.orientation.w = std::cos(0.5 * s.yaw);
  odom.twist.twist.linear.x = s.v_x;
  odom.twist.twist.linear.y = s.v_y;
  odom.twist.twist.angular.z = s.r;
  return odom;
}

TrueStatePublisher::TrueStatePublisher(ros::NodeHandle& nh)
    : state_pub_(nh.advertise<nav_msgs::Odometry>("sim/true_state", 10)),
      steer_pub_(nh.advertise<std_msgs::Float32>("sim/true_steering_angle", 10))
{
}

void TrueStatePublisher::publish(const TrueState& s, const ros::Time& stamp)
{
  const nav_msgs::Odometry odom = toOdometry(s, stamp);
  state_pub_.publish(odom);
  geometry_msgs::TransformStamped pose;
  pose.header = odom.header;
  pose.child_frame_id = odom.child_frame_id;
  pose.transform.translation.x = odom.pose.pose.position.x;
  pose.transform.translation.y = odom.pose.pose.position.y;
  pose.transform.rotation = odom.pose.pose.orientation;
  tf_.sendTransform(pose);
  std_msgs::Float32 steer;
  steer.data = static_cast<float>(s.steer);
  steer_pub_.publish(steer);
}

}  // namespace vehicle_sim
