#pragma once

#include <ros/ros.h>
#include <std_msgs/Float32.h>

#include <node_support/node_clock.h>
#include <node_support/tick_diagnostics.h>

#include "brisko_status/status_tick.h"

// The status node's ROS side: the pose topics into the tick, the tick's
// record out on "/vehicle_speed" and "/vehicle_angle" every timer period.
class BriskoStatus
{
public:
  BriskoStatus(ros::NodeHandle& nh, const brisko_status::StatusConfig& config);
  ~BriskoStatus();
  BriskoStatus(const BriskoStatus&) = delete;
  BriskoStatus& operator=(const BriskoStatus&) = delete;

  void xCallback(const std_msgs::Float32::ConstPtr& msg);
  void yCallback(const std_msgs::Float32::ConstPtr& msg);
  void yawCallback(const std_msgs::Float32::ConstPtr& msg);
  void timerCallback(const ros::TimerEvent& event);
  void publishStatus(float speed, float angle_deg);

private:
  void reportEstimate(node_support::DiagnosticStatus& s);

  ros::Subscriber x_sub_;
  ros::Subscriber y_sub_;
  ros::Subscriber yaw_sub_;
  ros::Publisher speed_pub_;
  ros::Publisher angle_pub_;
  ros::Timer timer_;
  node_support::NodeClock clock_;
  brisko_status::StatusTick tick_;
  node_support::TickDiagnostics diagnostics_;
};
