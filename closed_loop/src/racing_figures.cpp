/*
 * Loads a track into a planner and asks VehicleCycle for the ideal drive time over it, given the
 * profile, laps and goal distance of the configuration. A time that is not finite counts as
 * failure.
 */
#include <closed_loop/racing_figures.h>

#include <cmath>

#include <closed_loop/quiet_stdout.h>
#include <controller_nmpc_real/profile_reference.h>

namespace closed_loop
{
bool idealDrive(const std::string& track_file, const VehicleWork::VehicleConfig& c, IdealDrive* out, std::string* why)
{
  *out = IdealDrive{};
  PathPlanner::Planner planner;
  {
    // Silence lasts until this block closes, on the early return too.
    QuietStdout quiet(true);  // the planner's own lines
    if (VehicleWork::loadVehicleTrack(track_file, &planner, c.resample_spacing, c.drive_loops) !=
        VehicleWork::TrackLoad::ok)
    {
      *why = "cannot load the track " + track_file;
      return false;
    }
  }
  out->closed = planner.closed_track_;
  out->time_s = VehicleCycle::idealDriveTime(planner, c.profile, planner.closed_track_, c.laps, c.goal.goal_distance);
  if (!std::isfinite(out->time_s))
  {
    *why = "the track " + track_file + " gives no speed profile";
    return false;
  }
  return true;
}
}  // namespace closed_loop
