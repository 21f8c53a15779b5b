#include <closed_loop/racing_figures.h>

#include <algorithm>

#include <closed_loop/quiet_stdout.h>
#include <controller_nmpc_real/profile_reference.h>

namespace closed_loop
{
bool idealDrive(const std::string& track_file, const VehicleWork::VehicleConfig& c, IdealDrive* out, std::string* why)
{
  *out = IdealDrive{};
  PathPlanner::Planner planner;
  {
    QuietStdout quiet(true);  // the planner's own lines
    if (VehicleWork::loadVehicleTrack(track_file, &planner, c.resample_spacing, c.drive_loops) !=
        VehicleWork::TrackLoad::ok)
    {
      *why = "cannot load the track " + track_file;
      return false;
    }
  }
  SpeedProfile::Limits ideal = c.profile;
  ideal.grip_fraction = 1.0;
  ideal.lateral_jerk = 0.0;
  SpeedProfile::Profile one;
  if (!VehicleCycle::trackProfile(planner, ideal, planner.closed_track_, &one))
  {
    *why = "the track " + track_file + " gives no speed profile";
    return false;
  }
  out->closed = one.closed;
  out->laps = one.closed ? std::max(c.laps, 1) : 1;
  // The laps one after another as one open track, from rest to rest.
  std::vector<double> s, parameter, curvature;
  for (int lap = 0; lap < out->laps; ++lap)
    for (std::size_t i = lap == 0 ? 0 : 1; i < one.s.size(); ++i)
    {
      s.push_back(lap * one.length + one.s[i]);
      parameter.push_back(lap * one.parameter.back() + one.parameter[i]);
      curvature.push_back(one.curvature[i]);
    }
  SpeedProfile::Profile drive;
  if (!SpeedProfile::computeProfile(s, parameter, curvature, false, ideal, &drive))
  {
    *why = "no ideal profile on " + track_file;
    return false;
  }
  out->length_m = drive.length;
  out->time_s = drive.timeTo(drive.length - c.goal.goal_distance);
  return true;
}
}  // namespace closed_loop
