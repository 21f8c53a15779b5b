#pragma once
// The log lines of one node, as they reach /rosout, and how many of them say
// a given thing.

#include <string>
#include <vector>

#include <ros/ros.h>
#include <rosgraph_msgs/Log.h>

namespace ros_test_support
{
class NodeLog
{
public:
  // How a line's text is held against the text asked for.
  enum class Match
  {
    kContains,
    kWhole,
    kStartsWith
  };

  NodeLog() = default;
  // Starts listening at once; `node` is the node's full name
  // ("/controller_nmpc").
  NodeLog(ros::NodeHandle& nh, const std::string& node) { start(nh, node); }

  void start(ros::NodeHandle& nh, const std::string& node)
  {
    node_ = node;
    sub_ = nh.subscribe("/rosout", 1000, &NodeLog::onLog, this);
  }
  // Stops listening and lets go of the subscription (and the node handle it
  // holds), so that a test may keep a NodeLog in a static past ros::shutdown.
  void stop()
  {
    sub_.shutdown();
    sub_ = ros::Subscriber();
  }
  bool connected() const { return sub_.getNumPublishers() > 0; }
  void clear() { lines_.clear(); }
  const std::vector<rosgraph_msgs::Log>& lines() const { return lines_; }

  // The texts of the lines at `level` (any level when 0) that match `text`.
  std::vector<std::string> matching(const std::string& text, int level = 0, Match match = Match::kContains) const
  {
    std::vector<std::string> out;
    for (const rosgraph_msgs::Log& line : lines_)
      if ((level == 0 || line.level == level) && matches(line.msg, text, match))
        out.push_back(line.msg);
    return out;
  }
  int count(const std::string& text, int level = 0, Match match = Match::kContains) const
  {
    return static_cast<int>(matching(text, level, match).size());
  }

private:
  static bool matches(const std::string& line, const std::string& text, Match match)
  {
    switch (match)
    {
      case Match::kWhole:
        return line == text;
      case Match::kStartsWith:
        return line.compare(0, text.size(), text) == 0;
      case Match::kContains:
        break;
    }
    return line.find(text) != std::string::npos;
  }
  void onLog(const rosgraph_msgs::Log::ConstPtr& m)
  {
    if (m->name == node_)
      lines_.push_back(*m);
  }

  std::string node_;
  ros::Subscriber sub_;
  std::vector<rosgraph_msgs::Log> lines_;
};
}  // namespace ros_test_support
