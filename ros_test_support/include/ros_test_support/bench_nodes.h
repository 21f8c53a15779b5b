#pragma once
// Helpers of the bench nodes' rostests and of the bench setup's closed-loop
// test: waiting while spinning, the pose
// topics, the nodes' log lines from /rosout and the files the nodes leave in
// the test's ROS_HOME (the working directory of every node of the launch).

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <ros/ros.h>
#include <ros_test_support/exit_probe.h>
#include <ros_test_support/node_log.h>
#include <ros_test_support/spin.h>
#include <std_msgs/Float32.h>

namespace BenchTest
{
using ros_test_support::NodeLog;
using ros_test_support::spinFor;
using ros_test_support::spinUntil;

inline bool fileExists(const std::string& path)
{
  std::ifstream in(path);
  return in.good();
}

inline std::vector<std::string> readLines(const std::string& path)
{
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

inline std::string readFile(const std::string& path)
{
  std::string all;
  for (const std::string& line : readLines(path))
    all += line + "\n";
  return all;
}

using ros_test_support::exitStatus;

// The three pose topics.
class PoseSource
{
public:
  explicit PoseSource(ros::NodeHandle& nh)
      : x_(nh.advertise<std_msgs::Float32>("/the_x", 10)),
        y_(nh.advertise<std_msgs::Float32>("/the_y", 10)),
        yaw_(nh.advertise<std_msgs::Float32>("/yaw", 10))
  {
  }
  // Every topic has at least `subscribers` subscribers.
  bool connected(unsigned subscribers = 1) const
  {
    return x_.getNumSubscribers() >= subscribers && y_.getNumSubscribers() >= subscribers &&
           yaw_.getNumSubscribers() >= subscribers;
  }
  void publishX(float v) const { send(x_, v); }
  void publishY(float v) const { send(y_, v); }
  void publishYaw(float v) const { send(yaw_, v); }
  void publish(float x, float y, float yaw) const
  {
    publishX(x);
    publishY(y);
    publishYaw(yaw);
  }

  // A car driving in a straight line from (x0, y0) to (x1, y1) at heading
  // yaw, over `seconds`, a pose every 20 ms: progress along a track the line
  // follows (the goal needs it, driven on the track).
  void driveAlong(float x0, float y0, float x1, float y1, float yaw, double seconds) const
  {
    const ros::WallTime start = ros::WallTime::now();
    spinFor(seconds,
            [&]
            {
              const double f = std::min(1.0, (ros::WallTime::now() - start).toSec() / seconds);
              publish(static_cast<float>(x0 + f * (x1 - x0)), static_cast<float>(y0 + f * (y1 - y0)), yaw);
            });
  }

private:
  static void send(const ros::Publisher& pub, float v)
  {
    std_msgs::Float32 msg;
    msg.data = v;
    pub.publish(msg);
  }
  ros::Publisher x_, y_, yaw_;
};

// Collects every message of a topic, with the name of the node that sent it.
template <class M>
class Collector
{
public:
  Collector(ros::NodeHandle& nh, const std::string& topic, unsigned queue = 100)
  {
    sub_ = nh.subscribe(topic, queue, &Collector::onMessage, this);
  }
  bool connected(unsigned publishers = 1) const { return sub_.getNumPublishers() >= publishers; }
  const std::vector<M>& messages() const { return messages_; }
  // The messages sent by one node (its full name, "/name").
  std::vector<M> from(const std::string& node) const
  {
    std::vector<M> out;
    for (std::size_t i = 0; i < messages_.size(); ++i)
      if (senders_[i] == node)
        out.push_back(messages_[i]);
    return out;
  }
  std::size_t size() const { return messages_.size(); }
  bool empty() const { return messages_.empty(); }
  const M& last() const { return messages_.back(); }
  void clear()
  {
    messages_.clear();
    senders_.clear();
  }

private:
  void onMessage(const ros::MessageEvent<M const>& event)
  {
    messages_.push_back(*event.getConstMessage());
    senders_.push_back(event.getPublisherName());
  }
  ros::Subscriber sub_;
  std::vector<M> messages_;
  std::vector<std::string> senders_;
};
}  // namespace BenchTest
