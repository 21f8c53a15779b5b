#pragma once

#include <geometry_msgs/TwistStamped.h>
#include <ros/ros.h>

// Splits each desired status of the controller into the motor speed command
// and the steering command (degrees on the way in, radians on the way out).
// Keeps no state between messages; without input it publishes nothing.
class ControlDeliver
{
public:
  explicit ControlDeliver(ros::NodeHandle& nh);
  ~ControlDeliver();
  ControlDeliver(const ControlDeliver&) = delete;
  ControlDeliver& operator=(const ControlDeliver&) = delete;

  void desiredStatusCallback(const geometry_msgs::TwistStamped::ConstPtr& msg);

private:
  ros::Subscriber desired_status_sub_;
  ros::Publisher steering_pub_;
  ros::Publisher motor_speed_pub_;
};
