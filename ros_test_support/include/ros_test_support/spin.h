#pragma once
// Waiting inside a rostest gtest node: callbacks are processed while the test
// waits for what a node under test sends, against the wall clock (a test may
// publish its own /clock).

#include <functional>

#include <ros/ros.h>

namespace ros_test_support
{
// Spins until done() holds (true) or `seconds` of wall time have passed;
// then spins once more and returns done(), so that what arrived just before
// the deadline still counts.
template <class Done>
bool spinUntil(Done&& done, double seconds)
{
  const ros::WallTime end = ros::WallTime::now() + ros::WallDuration(seconds);
  while (ros::ok() && ros::WallTime::now() < end)
  {
    ros::spinOnce();
    if (done())
      return true;
    ros::WallDuration(0.001).sleep();
  }
  ros::spinOnce();
  return done();
}

// Spins for `seconds` of wall time, calling each() (when given) every
// `period` seconds, first at once: a test that keeps publishing while it
// waits.
inline void spinFor(double seconds, const std::function<void()>& each = {}, double period = 0.02)
{
  const ros::WallTime end = ros::WallTime::now() + ros::WallDuration(seconds);
  ros::WallTime next = ros::WallTime::now();
  while (ros::ok() && ros::WallTime::now() < end)
  {
    if (each && ros::WallTime::now() >= next)
    {
      each();
      next += ros::WallDuration(period);
    }
    ros::spinOnce();
    ros::WallDuration(0.001).sleep();
  }
}
}  // namespace ros_test_support
