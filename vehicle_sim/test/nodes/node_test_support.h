// Small helpers of the simulator node tests: keep the latest message of a
// topic, and spin while a condition is awaited or commands are sent.
#pragma once

#include <functional>

#include <ros/ros.h>
#include <ros_test_support/spin.h>

namespace vehicle_sim_test
{

template <class Msg>
struct Latest
{
  typename Msg::ConstPtr msg;
  int count = 0;
  void operator()(const typename Msg::ConstPtr& m)
  {
    msg = m;
    ++count;
  }
};

using ros_test_support::spinUntil;

// Calls send() at 20 Hz for seconds while spinning.
inline void repeatFor(double seconds, const std::function<void()>& send)
{
  ros_test_support::spinFor(seconds, send, 0.05);
}

// Spins for seconds without sending anything.
inline void idleFor(double seconds)
{
  ros_test_support::spinFor(seconds);
}

}  // namespace vehicle_sim_test
