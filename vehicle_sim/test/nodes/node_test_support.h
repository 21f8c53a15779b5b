// Small helpers of the simulator node tests: keep the latest message of a
// topic, and spin while a condition is awaited or commands are sent.
#pragma once

#include <functional>

#include <ros/ros.h>

namespace vehicle_sim_test {

template <class Msg>
struct Latest {
  typename Msg::ConstPtr msg;
  int count = 0;
  void operator()(const typename Msg::ConstPtr& m) {
    msg = m;
    ++count;
  }
};

// Spins until done() holds or timeout_s passes; returns done().
inline bool spinUntil(const std::function<bool()>& done, double timeout_s) {
  const ros::WallTime end = ros::WallTime::now() + ros::WallDuration(timeout_s);
  while (ros::ok() && !done() && ros::WallTime::now() < end) {
    ros::spinOnce();
    ros::WallDuration(0.005).sleep();
  }
  return done();
}

// Calls send() at 20 Hz for seconds while spinning.
inline void repeatFor(double seconds, const std::function<void()>& send) {
  const ros::WallTime end = ros::WallTime::now() + ros::WallDuration(seconds);
  ros::WallTime next = ros::WallTime::now();
  while (ros::ok() && ros::WallTime::now() < end) {
    if (ros::WallTime::now() >= next) {
      send();
      next += ros::WallDuration(0.05);
    }
    ros::spinOnce();
    ros::WallDuration(0.002).sleep();
  }
}

// Spins for seconds without sending anything.
inline void idleFor(double seconds) {
  repeatFor(seconds, [] {});
}

}  // namespace vehicle_sim_test
