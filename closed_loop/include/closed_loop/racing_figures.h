#pragma once
// What a racing run is measured against: the time the ideal profile takes
// (the whole grip, no lateral-jerk limit, the run's other limits) over the
// same drive as the controller's, from rest at the start to the goal
// (profile_reference.h, idealDriveTime).

#include <string>

#include <controller_nmpc_real/vehicle_tick.h>

namespace closed_loop
{
struct IdealDrive
{
  double time_s = 0.0;  // to the goal
  bool closed = false;  // the track was driven as a loop
};

// Loads the track as the controller does (resampling, loops). False, with
// *why set, when it cannot be loaded or gives no profile.
bool idealDrive(const std::string& track_file, const VehicleWork::VehicleConfig& controller, IdealDrive* out,
                std::string* why);
}  // namespace closed_loop
