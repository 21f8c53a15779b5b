#pragma once

#include <geometry_msgs/TwistStamped.h>
#include <ros/ros.h>

#include <node_support/input_clock.h>
#include <node_support/tick_diagnostics.h>

#include "control_deliver/relay_tick.h"

// The relay node's ROS side: each "/desired_status" into the tick, its
// record out on "/vehicle/motor_speed_control" and "/vehicle/steering_control".
// With the safety stop on, a timer steps the tick between messages.
class ControlDeliver
{
public:
  ControlDeliver(ros::NodeHandle& nh, const control_deliver::RelayConfig& config);
  ~ControlDeliver();
  ControlDeliver(const ControlDeliver&) = delete;
  ControlDeliver& operator=(const ControlDeliver&) = delete;

  void desiredStatusCallback(const geometry_msgs::TwistStamped::ConstPtr& msg);
  void watchdogCallback(const ros::TimerEvent& event);

private:
  void publish(const control_deliver::RelayRecord& rec);
  void publishSpeed(double speed);
  void publishSteering(double steer_rad);
  void reportCommands(node_support::DiagnosticStatus& s);

  ros::Subscriber desired_status_sub_;
  ros::Publisher steering_pub_;
  ros::Publisher motor_speed_pub_;
  ros::Timer watchdog_;
  node_support::InputClock clock_;
  control_deliver::RelayTick tick_;
  node_support::TickDiagnostics diagnostics_;
};
