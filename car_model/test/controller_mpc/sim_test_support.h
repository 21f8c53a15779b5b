#pragma once

// Helpers of the tests that listen to the simulator MPC node over ROS: the
// node test here and the simulator setup's closed-loop test.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <ros/ros.h>

namespace SimNodeTest
{
// Processes callbacks until done() holds (true) or `timeout` seconds of wall
// time have passed (false).
template <class Done>
bool spinUntil(Done done, double timeout)
{
  const ros::WallTime deadline = ros::WallTime::now() + ros::WallDuration(timeout);
  while (ros::ok() && !done())
  {
    if (ros::WallTime::now() > deadline)
      return false;
    ros::spinOnce();
    ros::WallDuration(0.0005).sleep();
  }
  return done();
}

inline void spinFor(double seconds)
{
  spinUntil([] { return false; }, seconds);
}

// a - b brought into [-pi, pi).
inline double angleDiff(double a, double b)
{
  return std::fmod(std::fmod(a - b + M_PI, 2.0 * M_PI) + 2.0 * M_PI, 2.0 * M_PI) - M_PI;
}

// Checks the arrival record of the node's messages, one letter each: 'c'
// "cmd_vel", 'p' "planned_trajectory", 'q' "predicted_trajectory".
//
// Each topic has its own connection, so only the order within one topic is
// kept on the way; a listener that falls behind reads several ticks of one
// topic at once ("ccppqq"). What the record can show is therefore: the k-th
// message of every topic belongs to tick k, so the k-th "cmd_vel" arrives
// before the k-th "planned_trajectory", and that before the k-th
// "predicted_trajectory"; and the three counts agree, apart from the ticks
// still on their way when the record was cut (at most `tail` of them).
// Returns "" when the record passes, else what is wrong; *ticks = the number
// of whole ticks in the record.
inline std::string checkTickRecord(const std::string& record, std::size_t tail, std::size_t* ticks)
{
  std::vector<std::size_t> at[3];
  const std::string topics = "cpq";
  for (std::size_t i = 0; i < record.size(); ++i)
  {
    const std::size_t topic = topics.find(record[i]);
    if (topic == std::string::npos)
      return "unknown letter in the record";
    at[topic].push_back(i);
  }
  std::size_t whole = at[0].size();
  std::size_t most = at[0].size();
  for (const auto& positions : at)
  {
    whole = std::min(whole, positions.size());
    most = std::max(most, positions.size());
  }
  *ticks = whole;
  if (most - whole > tail)
    return "message counts differ by more than the ticks on their way: " + std::to_string(at[0].size()) +
           " cmd_vel, " + std::to_string(at[1].size()) + " planned, " + std::to_string(at[2].size()) +
           " predicted";
  for (std::size_t k = 0; k < whole; ++k)
    if (!(at[0][k] < at[1][k] && at[1][k] < at[2][k]))
      return "tick " + std::to_string(k) + " out of order (record positions " + std::to_string(at[0][k]) + ", " +
             std::to_string(at[1][k]) + ", " + std::to_string(at[2][k]) + ")";
  return "";
}
}  // namespace SimNodeTest
