#pragma once
// Study harness (until the shared simulated-time loop lands): the on-vehicle
// tick, the status node's estimate, the relay's conversion and vehicle_sim's
// dynamic car stepped together at simulated time, 50 Hz, in one process.

#include <string>
#include <vector>

#include <vehicle_work/nmpc_options.h>

#include "vehicle_cycle.h"

namespace LapStudy
{
struct TickSetup
{
  VehicleCycle::Configuration config = VehicleCycle::vehicleConfiguration();
  NMPC::Options nmpc;
  double v_target = 0.6;
  int passes = 6;
  double threshold = 0.01;
  bool reference_at_model_speed = false;
  bool anchor_previous_command = false;
  double model_noise = 0.2;
  // When given: one line per controller call from tick record_from on
  // (state, then the reference speeds, then the curvatures).
  std::vector<std::vector<double>>* record = nullptr;
  int record_from = 0;
};

TickSetup builtinSetup(double v_target);
TickSetup trackingSetup(double v_target);

struct LapResult
{
  bool goal = false;
  double share_within = 0.0;  // of the track's length, driven before first 0.3 m away
  double rms = 0.0, largest = 0.0;  // m, true position to the track
  bool all_finite = true;
  double seconds = 0.0;            // simulated
  std::vector<double> ctrl_us;     // controller time per tick, wall clock
};

LapResult driveLap(const std::string& track_file, const TickSetup& setup, double pose_noise, double yaw_noise,
                   unsigned seed, double max_seconds);
}  // namespace LapStudy
