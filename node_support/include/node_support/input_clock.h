#pragma once
// The clock a node measures its inputs' ages on (how long since the last
// pose, the last command): seconds since the clock's first reading.
//
// On wall time it is the steady clock, so a system clock stepped back or
// forth (a time sync on the car) changes no age. Under /use_sim_time the ROS
// clock is the only one there is: a jump back there (a bag that loops, a
// simulator restarted) makes the inputs before it look stamped in the
// future, which the ticks read as "age unknown" and hold the car for until
// fresh input comes.
#include <ros/time.h>

#include <node_support/node_clock.h>

namespace node_support
{
class InputClock
{
public:
  double nowSeconds()
  {
    if (ros::Time::isSimTime())
      return ros_clock_.nowSeconds();
    const ros::SteadyTime now = ros::SteadyTime::now();
    if (!started_)
    {
      origin_ = now;
      started_ = true;
    }
    return (now - origin_).toSec();
  }

private:
  NodeClock ros_clock_;
  bool started_ = false;
  ros::SteadyTime origin_;
};
}  // namespace node_support
