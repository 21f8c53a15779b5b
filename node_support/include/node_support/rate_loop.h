#pragma once
// A node's control loop: one tick per period of a ros::Rate until the tick
// stops it or ROS shuts down. A tick that overruns its period is warned
// about (node_support/overrun_warning.h: at most once a second, with the
// overrun's size); the warning goes out under the logger of the node that
// includes this header.

#include <string>

#include <ros/ros.h>
#include <ros/time.h>

#include <node_support/overrun_warning.h>

namespace node_support
{
// What the loop does after a tick.
enum class TickEnd
{
  kSleep,  // wait for the next period
  kAgain,  // tick again at once (waiting for input that is not there yet)
  kStop    // leave the loop
};

// Calls tick() (returning TickEnd) at rate_hz; each overrun warning line is
// handed to warn(line).
template <class Tick, class Warn>
void runAtRate(double rate_hz, Tick&& tick, Warn&& warn)
{
  ros::Rate rate(rate_hz);
  OverrunWarning overrun(1.0 / rate_hz);
  while (ros::ok())
  {
    const TickEnd end = tick();
    if (end == TickEnd::kStop)
      break;
    if (end == TickEnd::kAgain)
      continue;
    if (rate.sleep())
      continue;
    const std::string line = overrun.observe(rate.cycleTime().toSec(), ros::SteadyTime::now().toSec());
    if (!line.empty())
      warn(line);
  }
}

template <class Tick>
void runAtRate(double rate_hz, Tick&& tick)
{
  runAtRate(rate_hz, tick, [](const std::string& line) { ROS_WARN("%s", line.c_str()); });
}
}  // namespace node_support
