/*
 * Connects the ROS-free relay tick to topics, a timer and diagnostics. A message is stored in the
 * tick and stepped at once, while the timer steps the tick with nothing pending. Both paths hand
 * the resulting record to one method that turns its kind into commands and log lines. Callbacks
 * and the diagnostic report share one tick and one clock, so the ages they compute are on the same
 * time base.
 */
#include "control_deliver.h"

#include <std_msgs/Float64.h>

using control_deliver::RelayRecord;

ControlDeliver::ControlDeliver(ros::NodeHandle& nh, const control_deliver::RelayConfig& config)
    : tick_(config), diagnostics_(nh, "none", config.expected_command_rate_hz, "command rate")
{
  diagnostics_.add("commands", [this](node_support::DiagnosticStatus& s) { reportCommands(s); });
  steering_pub_ = nh.advertise<std_msgs::Float64>("/vehicle/steering_control", 10);
  motor_speed_pub_ = nh.advertise<std_msgs::Float64>("/vehicle/motor_speed_control", 10);
  desired_status_sub_ = nh.subscribe("/desired_status", 10, &ControlDeliver::desiredStatusCallback, this);
  // With the timeout at 0 a step without input yields an Idle record, so no timer is needed; the
  // handle stays empty and stopping it later does nothing.
  if (config.command_timeout_s > 0.0)
    watchdog_ = nh.createTimer(ros::Duration(config.watchdog_period_s), &ControlDeliver::watchdogCallback, this);
}

ControlDeliver::~ControlDeliver()
{
  // Stopped before the publishers close, so that no watchdog step publishes on a closed one.
  watchdog_.stop();
  motor_speed_pub_.shutdown();
  steering_pub_.shutdown();
  desired_status_sub_.shutdown();
}

void ControlDeliver::desiredStatusCallback(const geometry_msgs::TwistStamped::ConstPtr& msg)
{
  const double now_s = clock_.nowSeconds();
  tick_.onDesiredStatus(msg->twist.linear.x, msg->twist.angular.x, now_s);
  publish(tick_.step(now_s));
}

void ControlDeliver::watchdogCallback(const ros::TimerEvent&)
{
  publish(tick_.step(clock_.nowSeconds()));
}

void ControlDeliver::publish(const RelayRecord& rec)
{
  // Only relayed commands count towards the command rate; counting the speed-0 commands of a
  // safety stop would hide a silent controller.
  if (rec.kind == RelayRecord::Kind::Relayed)
    diagnostics_.tick();
  if (rec.stop_ended)
  {
    ROS_INFO("Control Deliver: desired status back after %.3f s without one, relaying again", rec.silent_s);
    diagnostics_.publishNow();
  }
  switch (rec.kind)
  {
    case RelayRecord::Kind::Relayed:
      publishSpeed(rec.speed);
      publishSteering(rec.steer_rad);
      if (tick_.config().console_lines)
        ROS_INFO(
            "Control Deliver: Received desired status - Speed: %.3f m/s, Steering: %.3f deg "
            "(converted to %.3f rad)",
            rec.speed, rec.steer_deg, rec.steer_rad);
      else
        ROS_DEBUG("Control Deliver: Received desired status - Speed: %.3f m/s, Steering: %.3f deg", rec.speed,
                  rec.steer_deg);
      break;
    case RelayRecord::Kind::Dropped:
      ROS_WARN(
          "Control Deliver: dropped desired status with a non-finite value - Speed: %.3f m/s, "
          "Steering: %.3f deg",
          rec.speed, rec.steer_deg);
      break;
    case RelayRecord::Kind::Stopped:
      // A negative silence means the clock went back: last command at 100 s and now 97 s gives -3,
      // logged as 3.000 s.
      if (rec.stop_began && rec.silent_s < 0.0)
        ROS_WARN(
            "Control Deliver: no desired status since the clock went back %.3f s: its age is unknown "
            "(command_timeout %.3f s), commanding speed 0 until commands are back",
            -rec.silent_s, tick_.config().command_timeout_s);
      else if (rec.stop_began)
        ROS_WARN(
            "Control Deliver: no desired status for %.3f s (command_timeout %.3f s), "
            "commanding speed 0 until commands are back",
            rec.silent_s, tick_.config().command_timeout_s);
      // Sent again on every stopped step, while the log line above comes only on the first.
      publishSpeed(0.0);
      if (rec.stop_began)
        diagnostics_.publishNow();
      break;
    case RelayRecord::Kind::Idle:
      break;
  }
}

void ControlDeliver::publishSpeed(double speed)
{
  std_msgs::Float64 msg;
  msg.data = speed;
  motor_speed_pub_.publish(msg);
}

void ControlDeliver::publishSteering(double steer_rad)
{
  std_msgs::Float64 msg;
  msg.data = steer_rad;
  steering_pub_.publish(msg);
}

void ControlDeliver::reportCommands(node_support::DiagnosticStatus& s)
{
  const control_deliver::RelayCounters& c = tick_.counters();
  const control_deliver::RelayConfig& config = tick_.config();
  s.summary(s.OK, "relaying");
  s.add("commands relayed", c.relayed);
  s.add("desired statuses dropped (not finite)", c.dropped);
  // Dropped statuses do not reset this age, so it keeps growing while only non-finite values
  // arrive.
  node_support::reportInputAge(s, "/desired_status", tick_.silentFor(clock_.nowSeconds()), config.input_stale_s);
  node_support::reportSafetyStop(s, "safety stop", config.command_timeout_s > 0.0, tick_.stopped());
  s.add("command_timeout (s)", config.command_timeout_s);
  s.add("safety stops", c.stops);
  s.add("speed-0 commands of the safety stop", c.stop_commands);
}
