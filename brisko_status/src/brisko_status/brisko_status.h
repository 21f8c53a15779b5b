#pragma once

#include <ros/ros.h>
#include <std_msgs/Float32.h>

// Speed and steering-angle feedback for the on-vehicle controller, estimated
// at 10 Hz from the car's pose topics. Before a pose topic delivers, its value
// is 0; the first tick only records the reference pose and publishes zeros.
class BriskoStatus
{
public:
  explicit BriskoStatus(ros::NodeHandle& nh);
  ~BriskoStatus();
  BriskoStatus(const BriskoStatus&) = delete;
  BriskoStatus& operator=(const BriskoStatus&) = delete;

  void xCallback(const std_msgs::Float32::ConstPtr& msg);
  void yCallback(const std_msgs::Float32::ConstPtr& msg);
  void yawCallback(const std_msgs::Float32::ConstPtr& msg);
  void timerCallback(const ros::TimerEvent& event);
  void publishStatus(float speed, float angle_deg);

private:
  ros::Subscriber x_sub_;
  ros::Subscriber y_sub_;
  ros::Subscriber yaw_sub_;
  ros::Publisher speed_pub_;
  ros::Publisher angle_pub_;
  ros::Timer timer_;
  double x_ = 0.0;
  double y_ = 0.0;
  double yaw_ = 0.0;
  double prev_x_ = 0.0;
  double prev_y_ = 0.0;
  double prev_yaw_ = 0.0;
  ros::Time last_time_;
  bool first_run_ = true;
  double wheelbase_ = 0.32;
};
