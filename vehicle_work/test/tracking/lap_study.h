#pragma once
// Study harness (until the shared simulated-time loop lands): the on-vehicle
// tick (VehicleWork::VehicleTick), the status node's estimate, the relay's
// conversion and vehicle_sim's dynamic car stepped together at simulated
// time, 50 Hz, in one process. The car and the tick start at the track's
// first point, heading along it.

#include <string>
#include <vector>

#include "vehicle_tick.h"

namespace LapStudy
{
// The built-in tick, and the tick with the tracking profile's options.
VehicleWork::VehicleConfig builtinConfig(double v_target);
VehicleWork::VehicleConfig trackingConfig(double v_target);

struct LapResult
{
  bool goal = false;
  double share_within = 0.0;       // of the track's length, driven before first 0.3 m away
  double rms = 0.0, largest = 0.0;  // m, true position to the track
  bool all_finite = true;          // every command
  double seconds = 0.0;            // simulated
  std::vector<double> ctrl_us;     // the tick's controller time (log line), per tick
};

LapResult driveLap(const std::string& track_file, VehicleWork::VehicleConfig config, double pose_noise,
                   double yaw_noise, unsigned seed, double max_seconds);
}  // namespace LapStudy
