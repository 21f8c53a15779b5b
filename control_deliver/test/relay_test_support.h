// What the relay node's tests share: the commands seen on the two actuator
// topics, the node's log lines and its diagnostics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <diagnostic_msgs/DiagnosticArray.h>
#include <geometry_msgs/TwistStamped.h>
#include <ros/ros.h>
#include <ros_test_support/node_log.h>
#include <ros_test_support/spin.h>
#include <rosgraph_msgs/Log.h>
#include <std_msgs/Float64.h>

namespace relay_test
{
struct Seen
{
  std::vector<double> speed;
  std::vector<double> steer;
  std::vector<diagnostic_msgs::DiagnosticStatus> diagnostics;
};

inline Seen& seen()
{
  static Seen s;
  return s;
}

inline void onSpeed(const std_msgs::Float64::ConstPtr& m)
{
  seen().speed.push_back(m->data);
}
inline void onSteer(const std_msgs::Float64::ConstPtr& m)
{
  seen().steer.push_back(m->data);
}
inline void onDiagnostics(const diagnostic_msgs::DiagnosticArray::ConstPtr& m)
{
  for (const auto& s : m->status)
    seen().diagnostics.push_back(s);
}

using ros_test_support::spinFor;
using ros_test_support::spinUntil;

// The relay's log lines; a test starts and stops it with its other handles.
inline ros_test_support::NodeLog& relayLog()
{
  static ros_test_support::NodeLog log;
  return log;
}

// Log lines of the relay at `level` that contain `text`.
inline int countLog(std::uint8_t level, const std::string& text)
{
  return relayLog().count(text, level);
}

// The value of `key` in the latest diagnostic status called `name`; "" when
// none came.
inline std::string latestDiagnostic(const std::string& name, const std::string& key, std::uint8_t* level = nullptr)
{
  const auto& all = seen().diagnostics;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
  {
    if (it->name != name)
      continue;
    if (level)
      *level = it->level;
    for (const auto& kv : it->values)
      if (kv.key == key)
        return kv.value;
    return "";
  }
  return "";
}

inline geometry_msgs::TwistStamped command(double speed, double steer_deg)
{
  geometry_msgs::TwistStamped m;
  m.twist.linear.x = speed;
  m.twist.angular.x = steer_deg;
  return m;
}
}  // namespace relay_test
