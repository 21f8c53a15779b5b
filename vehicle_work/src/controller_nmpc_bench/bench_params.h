/*
 * Keeps names, fields and ranges in one list that serves both directions: the node's reader fills
 * the configuration through it, and its writer later puts the values in use back as parameters.
 */
#pragma once
// Every private parameter of the bench NMPC node besides its files
// (track_filename, record_file), as visit(name, field, check) over a
// BenchConfig (see nmpc_params.h); the defaults are the fields' built-in values.

#include <node_support/param_value.h>
#include <vehicle_work/nmpc_params.h>

#include "bench_tick.h"

namespace VehicleWork
{
template <class Visit>
void visitBenchParams(BenchConfig* c, Visit&& visit)
{
  using node_support::DoubleRange;
  using node_support::IntRange;
  visit("v_target", &c->v_target, DoubleRange::positive());
  visit("path_pose_dt", &c->path_pose_dt, DoubleRange::positive());
  visit("min_speed", &c->min_speed, DoubleRange::atLeast(0.0));
  // Zero is acceptable because the estimate requires dt strictly above this value, so it still
  // never divides by zero.
  visit("min_estimate_dt", &c->min_estimate_dt, DoubleRange::atLeast(0.0));
  visit("jump_limit", &c->jump_limit, DoubleRange::positive());
  visit("passes", &c->passes, IntRange::between(0, 1000));
  visit("pass_threshold", &c->pass_threshold, DoubleRange::atLeast(0.0));
  // The visitor is given an int, so the size_t field goes through a local; without the copy back
  // afterwards, a value read by the visitor would be lost.
  int min_path_poses = static_cast<int>(c->min_path_poses);
  visit("min_path_poses", &min_path_poses, IntRange::between(1, 1000));
  c->min_path_poses = static_cast<std::size_t>(min_path_poses);
  visit("goal_distance", &c->goal.goal_distance, DoubleRange::positive());
  visit("goal_progress", &c->goal.goal_progress, DoubleRange::between(0.0, 1.0));
  visit("progress_step", &c->goal.max_step, DoubleRange::positive());
  visit("goal_track_distance", &c->goal.max_track_distance, DoubleRange::positive());
  visit("nearest_eps", &c->nearest_eps, DoubleRange::any());
  visit("loop_rate", &c->loop_rate, DoubleRange::between(0.1, 10000.0));
  visit("startup_pause", &c->startup_pause, DoubleRange::between(0.0, 60.0));
  visit("delivery_pause", &c->delivery_pause, DoubleRange::between(0.0, 60.0));
  // Flags come without a range, so a visitor must be callable with two arguments as well as three.
  visit("reference_from_track", &c->reference_from_track);
  visit("body_frame_estimate", &c->body_frame_estimate);
  visit("console_lines", &c->console_lines);
  // Passed on as an lvalue, so the same visitor object also handles the controller's entries.
  NMPC::visitControllerParams(&c->controller, &c->nmpc_options, &c->solver, visit);
}
}  // namespace VehicleWork
