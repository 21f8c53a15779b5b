/*
 * Writes a run as JSON in two steps: requestJson starts the line with what was asked for, and
 * addFigures appends what was measured to that same line. Values that don't apply go in as NaN,
 * which JsonLine prints as null, so the keys stay the same from run to run.
 */
#include "run_output.h"

#include <limits>
#include <string>

namespace closed_loop
{
// seconds is the limit in force, passed separately because r.seconds may be 0 for the setup's own
// limit.
JsonLine requestJson(const RunRequest& r, double seconds)
{
  JsonLine sets;
  for (const Override& o : r.sets)
    sets.add(o.name, o.value);
  // The parser cut off "car."; putting it back keeps these keys apart from controller parameters
  // of the same name.
  for (const Override& o : r.car_sets)
    sets.add("car." + o.name, o.value);
  JsonLine faults;
  for (const FaultRequest& f : r.faults)
    faults.add(f.name, f.values);
  JsonLine line;
  line.add("setup", r.setup).add("track", r.track).add("profile", r.profile).add("car", r.car);
  // An unsigned argument would be ambiguous between the double, int and bool overloads. As a
  // double, a 32-bit seed prints with all its digits.
  line.add("seed", static_cast<double>(r.seed));
  const double none = std::numeric_limits<double>::quiet_NaN();
  line.add("speed", r.speed_given ? r.speed : none)
      .add("grip_fraction", r.grip_fraction_given ? r.grip_fraction : none);
  line.add("laps", r.laps).add("pose_noise", r.pose_noise).add("seconds", seconds);
  return line.add("sets", sets).add("faults", faults);
}

void addFigures(const Figures& f, JsonLine* line)
{
  const double none = std::numeric_limits<double>::quiet_NaN();
  line->add("goal_reached", f.goal_reached)
      .add("rms_distance_m", f.rms_distance_m)
      .add("largest_distance_m", f.max_distance_m)
      .add("share_of_track_driven", f.share_driven)
      .add("time_to_goal_s", f.goal_reached ? f.goal_time_s : none)
      .add("lap_times_s", f.lap_times_s)
      .add("non_finite_commands", f.non_finite_commands)
      .add("safety_stops", f.safety_stops);
  JsonLine status;
  // JSON keys must be strings, so a status code of 4 becomes the key "4".
  for (const auto& entry : f.solver_status_counts)
    status.add(std::to_string(entry.first), entry.second);
  line->add("solver_status_counts", status)
      .add("tick_median_ms", f.controller_median_us * 1e-3)
      .add("tick_p99_ms", f.controller_p99_us * 1e-3)
      .add("tick_max_ms", f.controller_max_us * 1e-3)
      .add("duration_s", f.duration_s)
      .add("controller_ticks", f.controller_ticks)
      .add("track_length_m", f.track_length_m)
      .add("on_track_distance_m", f.on_track_distance_m);
}
}  // namespace closed_loop
