#pragma once

// Helpers of the tests that listen to the simulator MPC node over ROS: the
// node test here and the simulator setup's closed-loop test.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include <ros/ros.h>
#include <ros_test_support/spin.h>

namespace SimNodeTest
{
using ros_test_support::spinFor;
using ros_test_support::spinUntil;

// a - b the short way round, in [-pi, pi].
inline double angleDiff(double a, double b)
{
  return std::remainder(a - b, 2.0 * M_PI);
}

// What an arrival record of the node's messages shows, one letter a
// message: 'c' "cmd_vel", 'p' "planned_trajectory", 'q'
// "predicted_trajectory".
//
// Each topic has its own connection and only the order within one topic is
// kept on the way: the three messages of a tick leave within microseconds,
// and the listener reads them in the order of its own sockets, several ticks
// of one topic at once when it falls behind ("ccppqq"). So a listener can
// count messages but cannot see the order within a tick (the order is
// checked where the tick publishes, with a recording publisher).
//   ticks      = the number of whole ticks (the smallest of the three counts);
//   counts_ok  = the three counts differ by no more than `tail`, the ticks
//                that may still be on their way when the record is cut.
struct TickRecord
{
  std::size_t ticks = 0;
  bool counts_ok = false;
  std::string counts;  // "<c> cmd_vel, <p> planned, <q> predicted"
};

inline TickRecord readTickRecord(const std::string& record, std::size_t tail)
{
  std::size_t count[3] = {0, 0, 0};
  const std::string topics = "cpq";
  for (char letter : record)
  {
    const std::size_t topic = topics.find(letter);
    if (topic != std::string::npos)
      ++count[topic];
  }
  TickRecord r;
  r.ticks = std::min({count[0], count[1], count[2]});
  r.counts_ok = std::max({count[0], count[1], count[2]}) - r.ticks <= tail;
  r.counts = std::to_string(count[0]) + " cmd_vel, " + std::to_string(count[1]) + " planned, " +
             std::to_string(count[2]) + " predicted";
  return r;
}

}  // namespace SimNodeTest
