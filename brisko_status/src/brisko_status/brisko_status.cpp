#include "brisko_status.h"

#include <geometry_msgs/TwistStamped.h>

#include "brisko_status/status_estimate.h"

BriskoStatus::BriskoStatus(ros::NodeHandle& nh)
{
  x_sub_ = nh.subscribe("/the_x", 10, &BriskoStatus::xCallback, this);
  y_sub_ = nh.subscribe("/the_y", 10, &BriskoStatus::yCallback, this);
  yaw_sub_ = nh.subscribe("/yaw", 10, &BriskoStatus::yawCallback, this);
  speed_pub_ = nh.advertise<geometry_msgs::TwistStamped>("/vehicle_speed", 10);
  angle_pub_ = nh.advertise<geometry_msgs::TwistStamped>("/vehicle_angle", 10);
  timer_ = nh.createTimer(ros::Duration(0.1), &BriskoStatus::timerCallback, this);
}

BriskoStatus::~BriskoStatus()
{
  timer_.stop();
  angle_pub_.shutdown();
  speed_pub_.shutdown();
  yaw_sub_.shutdown();
  y_sub_.shutdown();
  x_sub_.shutdown();
}

void BriskoStatus::xCallback(const std_msgs::Float32::ConstPtr& msg) { x_ = msg->data; }
void BriskoStatus::yCallback(const std_msgs::Float32::ConstPtr& msg) { y_ = msg->data; }
void BriskoStatus::yawCallback(const std_msgs::Float32::ConstPtr& msg) { yaw_ = msg->data; }

void BriskoStatus::timerCallback(const ros::TimerEvent&)
{
  const ros::Time now = ros::Time::now();
  if (first_run_)
  {
    prev_x_ = x_;
    prev_y_ = y_;
    prev_yaw_ = yaw_;
    last_time_ = now;
    first_run_ = false;
    publishStatus(0.0f, 0.0f);
    return;
  }
  brisko_status::StatusEstimate est;
  if (!brisko_status::estimateStatus(x_ - prev_x_, y_ - prev_y_, yaw_ - prev_yaw_,
                                     (now - last_time_).toSec(), wheelbase_, &est))
  {
    // The clock stood still or ran back: no estimate, and the reference
    // stays, so the next tick measures from it.
    publishStatus(0.0f, 0.0f);
    return;
  }
  ROS_INFO("VEHICLE_Speed: %.3f m/s, Steering Angle: %.3f deg", est.speed, est.angle_deg);
  publishStatus(static_cast<float>(est.speed), static_cast<float>(est.angle_deg));
  prev_x_ = x_;
  prev_y_ = y_;
  prev_yaw_ = yaw_;
  last_time_ = now;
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
  angle_msg.twist.angular.x = angle_deg;
  angle_pub_.publish(angle_msg);
}
