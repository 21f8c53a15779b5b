/*
 * Connects the pose topics and a timer to the tick object. Each pose callback stores a value with
 * its arrival time; the timer steps the tick, runs the diagnostics and publishes speed and angle
 * as two messages. The callbacks share tick_ without a lock, which relies on their running one at
 * a time, as under ros::spin().
 */
#include "brisko_status.h"

#include <geometry_msgs/TwistStamped.h>

BriskoStatus::BriskoStatus(ros::NodeHandle& nh, const brisko_status::StatusConfig& config)
    : tick_(config), diagnostics_(nh, "none", 1.0 / config.period_s)
{
  // The lambda keeps this, which a copy would leave pointing at the old object; the class forbids
  // copying.
  diagnostics_.add("pose estimate", [this](node_support::DiagnosticStatus& s) { reportEstimate(s); });
  x_sub_ = nh.subscribe("/the_x", 10, &BriskoStatus::xCallback, this);
  y_sub_ = nh.subscribe("/the_y", 10, &BriskoStatus::yCallback, this);
  yaw_sub_ = nh.subscribe("/yaw", 10, &BriskoStatus::yawCallback, this);
  speed_pub_ = nh.advertise<geometry_msgs::TwistStamped>("/vehicle_speed", 10);
  angle_pub_ = nh.advertise<geometry_msgs::TwistStamped>("/vehicle_angle", 10);
  timer_ = nh.createTimer(ros::Duration(config.period_s), &BriskoStatus::timerCallback, this);
}

BriskoStatus::~BriskoStatus()
{
  // Stopped first, so that no further tick uses a publisher already shut down.
  timer_.stop();
  angle_pub_.shutdown();
  speed_pub_.shutdown();
  yaw_sub_.shutdown();
  y_sub_.shutdown();
  x_sub_.shutdown();
}

void BriskoStatus::xCallback(const std_msgs::Float32::ConstPtr& msg)
{
  // Float32 carries no stamp, so the arrival time is taken here; it feeds the input age, not the
  // dt of the estimate.
  tick_.onPoseX(msg->data, clock_.nowSeconds());
}

void BriskoStatus::yCallback(const std_msgs::Float32::ConstPtr& msg)
{
  tick_.onPoseY(msg->data, clock_.nowSeconds());
}

void BriskoStatus::yawCallback(const std_msgs::Float32::ConstPtr& msg)
{
  tick_.onPoseYaw(msg->data, clock_.nowSeconds());
}

void BriskoStatus::timerCallback(const ros::TimerEvent&)
{
  const brisko_status::StatusRecord& rec = tick_.step(clock_.nowSeconds());
  diagnostics_.tick();
  if (rec.estimated && tick_.config().console_lines)
    ROS_INFO("VEHICLE_Speed: %.3f m/s, Steering Angle: %.3f deg", rec.speed, rec.angle_deg);
  else if (rec.estimated)
    ROS_DEBUG("VEHICLE_Speed: %.3f m/s, Steering Angle: %.3f deg", rec.speed, rec.angle_deg);
  // Outside the branches above: a tick without an estimate still publishes, with zeros.
  publishStatus(static_cast<float>(rec.speed), static_cast<float>(rec.angle_deg));
}

void BriskoStatus::publishStatus(float speed, float angle_deg)
{
  geometry_msgs::TwistStamped speed_msg;
  speed_msg.header.stamp = ros::Time::now();
  speed_msg.header.frame_id = "base_link";
  speed_msg.twist.linear.x = speed;
  speed_pub_.publish(speed_msg);

  geometry_msgs::TwistStamped angle_msg;
  angle_msg.header.stamp = ros::Time::now();
  angle_msg.header.frame_id = "base_link";
  // Holds an angle in degrees, not the rad/s usual in a Twist.
  angle_msg.twist.angular.x = angle_deg;
  angle_pub_.publish(angle_msg);
}

void BriskoStatus::reportEstimate(node_support::DiagnosticStatus& s)
{
  const brisko_status::StatusCounters& c = tick_.counters();
  s.summary(s.OK, "estimating speed and steering from the pose");
  s.add("ticks", c.ticks);
  s.add("ticks without elapsed time (zeros published)", c.clock_guards);
  s.add("pose values received", c.pose_messages);
  // The age is infinite until all three topics have delivered a value.
  node_support::reportInputAge(s, "oldest pose topic", tick_.oldestInputAge(clock_.nowSeconds()),
                               tick_.config().input_stale_s);
}
