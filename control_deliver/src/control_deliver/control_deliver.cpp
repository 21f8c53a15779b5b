#include "control_deliver.h"

#include <std_msgs/Float64.h>

#include "control_deliver/command_conversion.h"

ControlDeliver::ControlDeliver(ros::NodeHandle& nh)
{
  steering_pub_ = nh.advertise<std_msgs::Float64>("/vehicle/steering_control", 10);
  motor_speed_pub_ = nh.advertise<std_msgs::Float64>("/vehicle/motor_speed_control", 10);
  desired_status_sub_ =
      nh.subscribe("/desired_status", 10, &ControlDeliver::desiredStatusCallback, this);
}

ControlDeliver::~ControlDeliver()
{
  motor_speed_pub_.shutdown();
  steering_pub_.shutdown();
  desired_status_sub_.shutdown();
}

void ControlDeliver::desiredStatusCallback(const geometry_msgs::TwistStamped::ConstPtr& msg)
{
  const double speed = msg->twist.linear.x;
  const double steer_deg = msg->twist.angular.x;
  control_deliver::ActuatorCommand cmd;
  if (!control_deliver::convertDesiredStatus(speed, steer_deg, &cmd))
  {
    // A NaN or infinite command would drive the actuators anywhere; the car
    // keeps the last finite command instead.
    ROS_WARN("Control Deliver: dropped desired status with a non-finite value - Speed: %.3f m/s, "
             "Steering: %.3f deg",
             speed, steer_deg);
    return;
  }
  std_msgs::Float64 speed_msg;
  speed_msg.data = cmd.speed;
  motor_speed_pub_.publish(speed_msg);
  std_msgs::Float64 steer_msg;
  steer_msg.data = cmd.steer_rad;
  steering_pub_.publish(steer_msg);
  ROS_INFO("Control Deliver: Received desired status - Speed: %.3f m/s, Steering: %.3f deg "
           "(converted to %.3f rad)",
           cmd.speed, cmd.steer_deg, cmd.steer_rad);
}
