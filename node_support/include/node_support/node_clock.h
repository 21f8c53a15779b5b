#pragma once
// The time a node hands its ROS-free tick: seconds on the ROS clock since the
// clock's first reading. Counting from a nearby origin keeps the differences
// the ticks form as exact as ROS's own (a wall-clock time of 1.8e9 s as a
// double resolves only 0.24 us, enough to show in a float estimate).
#include <ros/time.h>

namespace node_support
{
class NodeClock
{
public:
  double nowSeconds() { return secondsAt(ros::Time::now()); }

  double secondsAt(const ros::Time& t)
  {
    if (!started_)
    {
      origin_ = t;
      started_ = true;
    }
    return (t - origin_).toSec();
  }

private:
  bool started_ = false;
  ros::Time origin_;
};
}  // namespace node_support
