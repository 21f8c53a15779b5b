#pragma once
// Helpers of the node tests: spinning with a wall-clock deadline, the log
// lines a node sends to /rosout, the command lines of the log topic, the
// exit status the launch prefix exit_probe.py writes, and the distance of a
// point to a track polyline.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <ros/ros.h>
#include <rosgraph_msgs/Log.h>

namespace NodeTest
{
template <class Pred>
bool spinUntil(Pred done, double seconds)
{
  const ros::WallTime end = ros::WallTime::now() + ros::WallDuration(seconds);
  while (ros::ok() && ros::WallTime::now() < end)
  {
    ros::spinOnce();
    if (done())
      return true;
    ros::WallDuration(0.002).sleep();
  }
  return done();
}

inline void spinFor(double seconds)
{
  spinUntil([] { return false; }, seconds);
}

// Log lines of one node (by its name, "/controller_nmpc" for example).
class RosoutWatch
{
public:
  void start(ros::NodeHandle& nh, const std::string& node)
  {
    node_ = node;
    sub_ = nh.subscribe("/rosout", 1000, &RosoutWatch::onLog, this);
  }
  int count(std::uint8_t level, const std::string& text) const
  {
    int n = 0;
    for (const auto& l : lines_)
      if (l.level == level && l.msg.find(text) != std::string::npos)
        ++n;
    return n;
  }
  void clear() { lines_.clear(); }
  void stop() { sub_.shutdown(); }
  const std::vector<rosgraph_msgs::Log>& lines() const { return lines_; }

private:
  void onLog(const rosgraph_msgs::Log::ConstPtr& m)
  {
    if (m->name == node_)
      lines_.push_back(*m);
  }
  std::string node_;
  ros::Subscriber sub_;
  std::vector<rosgraph_msgs::Log> lines_;
};

// The numbers of a log line ",n1,n2,...": false unless the line starts with
// a comma and every field is one whole number.
inline bool parseLogLine(const std::string& line, std::vector<double>* values)
{
  values->clear();
  if (line.empty() || line[0] != ',')
    return false;
  size_t pos = 1;
  while (true)
  {
    const size_t comma = line.find(',', pos);
    const std::string field = line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    if (field.empty() || end != field.c_str() + field.size())
      return false;
    values->push_back(v);
    if (comma == std::string::npos)
      return true;
    pos = comma + 1;
  }
}

// Exit status written by exit_probe.py NAME (file NAME.exit in the working
// directory, which rostest makes the test's ROS_HOME); -1 while not there.
inline int probedExitStatus(const std::string& name)
{
  std::ifstream in(name + ".exit");
  int status = -1;
  if (in >> status)
    return status;
  return -1;
}

struct Point2
{
  double x, y;
};

inline std::vector<Point2> readTrack(const std::string& path)
{
  std::vector<Point2> pts;
  std::ifstream in(path);
  double x, y;
  while (in >> x >> y)
    pts.push_back({x, y});
  return pts;
}

// Distance from (x, y) to the polyline through `track`.
inline double distanceToTrack(const std::vector<Point2>& track, double x, double y)
{
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < track.size(); ++i)
  {
    const double ax = track[i].x, ay = track[i].y;
    const double dx = track[i + 1].x - ax, dy = track[i + 1].y - ay;
    const double len2 = dx * dx + dy * dy;
    double u = len2 > 0.0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
    u = std::min(1.0, std::max(0.0, u));
    best = std::min(best, std::hypot(x - (ax + u * dx), y - (ay + u * dy)));
  }
  return best;
}

// Median and 99th percentile (nearest rank) of a sample.
inline void medianAndP99(std::vector<double> v, double* median, double* p99)
{
  if (v.empty())
  {
    *median = *p99 = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  std::sort(v.begin(), v.end());
  *median = v[v.size() / 2];
  *p99 = v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(0.99 * v.size())) - 1)];
}
}  // namespace NodeTest
