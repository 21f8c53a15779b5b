// Private parameters that every simulator node takes, and their checks.
//
//   ~initial_x, ~initial_y   start position, m (track frame)
//   ~initial_yaw             start heading, rad
//   ~rate                    publishing rate, Hz (10 ... 1000; a tick covers
//                            at most 0.1 s of simulated time)
//   ~pose_noise_stddev       standard deviation of the noise on the published
//                            x and y, m (>= 0; 0: no noise)
//   ~yaw_noise_stddev        the same for the published heading, rad
//   ~noise_seed              seed of the noise generator (integer >= 0)
//   ~command_timeout         s (> 0): a command older than this is stale and
//                            the car brakes to rest
#pragma once

#include <ros/ros.h>

#include "vehicle_sim/pose_noise.h"

namespace vehicle_sim
{

struct SimSettings
{
  double initial_x = 0.0, initial_y = 0.0, initial_yaw = 0.0;
  double rate_hz = 50.0;
  PoseNoiseParams noise;
  double command_timeout_s = 0.5;
};

// Reads the parameters above from the private handle, each defaulting to the
// field of defaults. Returns false, after an error naming the parameter, when
// a value is out of its range.
bool readSimSettings(const ros::NodeHandle& priv, const SimSettings& defaults, SimSettings* out);

// Reads a double parameter that must be finite and within [lo, hi].
bool readBoundedParam(const ros::NodeHandle& priv, const std::string& name, double fallback, double lo, double hi,
                      double* out);

// Time between two ticks of a simulator loop, in s, on the ROS clock. A gap
// longer than max_step_s (the process stalled) is simulated as max_step_s, so
// the car does not jump; a clock that stands still or runs back gives 0.
class TickClock
{
public:
  explicit TickClock(double max_step_s) : max_step_s_(max_step_s), last_(ros::Time::now()) {}
  double next();

private:
  double max_step_s_;
  ros::Time last_;
};

// Longest stretch of simulated time one tick covers, s.
constexpr double kMaxTickStep = 0.1;

// Runs a simulator loop at rate_hz until ROS shuts down: process the pending
// callbacks, call tick(dt) with the ROS time since the previous tick, sleep.
template <class Tick>
void runSimLoop(double rate_hz, Tick tick)
{
  TickClock clock(kMaxTickStep);
  ros::Rate rate(rate_hz);
  while (ros::ok())
  {
    ros::spinOnce();
    tick(clock.next());
    rate.sleep();
  }
}

}  // namespace vehicle_sim
