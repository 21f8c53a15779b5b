// What the relay node's tests share: the commands seen on the two actuator
// topics, the node's log lines, and spinning while a condition is awaited.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <diagnostic_msgs/DiagnosticArray.h>
#include <geometry_msgs/TwistStamped.h>
#include <ros/ros.h>
#include <rosgraph_msgs/Log.h>
#include <std_msgs/Float64.h>

namespace relay_test
{
struct Seen
{
  std::vector<double> speed;
  std::vector<double> steer;
  std::vector<rosgraph_msgs::Log> log;
  std::vector<diagnostic_msgs::DiagnosticStatus> diagnostics;
};

inline Seen& seen()
{
  static Seen s;
  return s;
}

inline void onSpeed(const std_msgs::Float64::ConstPtr& m) { seen().speed.push_back(m->data); }
inline void onSteer(const std_msgs::Float64::ConstPtr& m) { seen().steer.push_back(m->data); }
inline void onLog(const rosgraph_msgs::Log::ConstPtr& m)
{
  if (m->name == "/control_deliver")
    seen().log.push_back(*m);
}
inline void onDiagnostics(const diagnostic_msgs::DiagnosticArray::ConstPtr& m)
{
  for (const auto& s : m->status)
    seen().diagnostics.push_back(s);
}

template <class Pred>
bool spinUntil(Pred done, double seconds)
{
  const ros::WallTime end = ros::WallTime::now() + ros::WallDuration(seconds);
  while (ros::ok() && ros::WallTime::now() < end)
  {
    ros::spinOnce();
    if (done())
      return true;
    ros::WallDuration(0.005).sleep();
  }
  return done();
}

inline void spinFor(double seconds)
{
  spinUntil([] { return false; }, seconds);
}

// Log lines of the relay at `level` that contain `text`.
inline int countLog(std::uint8_t level, const std::string& text)
{
  int n = 0;
  for (const auto& l : seen().log)
    if (l.level == level && l.msg.find(text) != std::string::npos)
      ++n;
  return n;
}

// The value of `key` in the latest diagnostic status called `name`; "" when
// none came.
inline std::string latestDiagnostic(const std::string& name, const std::string& key,
                                    std::uint8_t* level = nullptr)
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
