#pragma once
// The JSON line closed_loop_run prints: what was asked for, then the run's
// figures (closed_loop::Figures by name, ticks in milliseconds).

#include <closed_loop/run.h>

#include "json_line.h"
#include "run_arguments.h"

namespace closed_loop
{
// setup, track, profile, car, seed, speed, grip_fraction, laps, pose_noise,
// seconds, sets (the --set overrides), faults.
JsonLine requestJson(const RunRequest& r, double seconds);
// goal_reached, rms_distance_m, largest_distance_m, share_of_track_driven,
// time_to_goal_s (null without the goal), lap_times_s, non_finite_commands,
// safety_stops, solver_status_counts, tick_median_ms, tick_p99_ms,
// tick_max_ms, duration_s, controller_ticks, track_length_m,
// on_track_distance_m.
void addFigures(const Figures& f, JsonLine* line);
}  // namespace closed_loop
