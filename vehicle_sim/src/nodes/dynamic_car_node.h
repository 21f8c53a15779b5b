// Node shell around the dynamic car (vehicle_sim/dynamic_car.h), shared by the
// car of the on-vehicle setup and by the simulator bench; they differ only in
// the names and types of their command topics and in their start pose.
//
// In:  a speed command (m/s) and a steering command (front-wheel angle, rad)
//      on two scalar topics (queue 10). A value that is not finite, or beyond
//      10 m/s or pi/2 rad, is ignored with a warning (at most one a second
//      per topic). The speed command must be renewed within
//      ~command_timeout; once it is stale the car brakes to rest (the last
//      steering command is kept). Until the first speed command the car
//      stands. "sim/push" (geometry_msgs/Point, x and y in m, track frame)
//      moves the car by that much where it stands, for tests that push it
//      off the track.
// Out: "/the_x", "/the_y", "/yaw" (std_msgs/Float32, track frame, m and rad,
//      heading in [-pi, pi)) at ~rate, with ~pose_noise_stddev and
//      ~yaw_noise_stddev added; the noiseless true state (true_state.h).
// Parameters: those of sim_settings.h and
//   ~speed_lag (s), ~steer_lag (s), ~max_steer_rate (rad/s) of the actuators.
#pragma once

#include <string>

namespace vehicle_sim
{

struct DynamicCarWiring
{
  std::string speed_topic;
  std::string steer_topic;
  bool float64_commands = false;  // std_msgs/Float64 commands, else Float32
  double default_x = 0, default_y = 0, default_yaw = 0;
};

// Runs the node until ROS shuts down; call after ros::init. Returns the exit
// status: 0, or 1 when a parameter is invalid.
int runDynamicCarNode(const DynamicCarWiring& wiring);

}  // namespace vehicle_sim
