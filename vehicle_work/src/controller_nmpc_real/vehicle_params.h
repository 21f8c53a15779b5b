/*
 * Pairs each parameter name with its configuration field and allowed range, so that one list can
 * serve different visitors. The visitor gets a pointer to the live field and may read or write it;
 * the list itself makes no decision on a refused value. Rules that involve several parameters are
 * not expressed here, as each range looks at one value.
 */
#pragma once
// Every private parameter of the on-vehicle node, as visit(name, field,
// check) over a VehicleConfig (see nmpc_params.h); the defaults are the
// fields' built-in values (the safety stops off). The track file
// (track_filename) and the frames of the pose estimate are the node's own.

#include <node_support/param_value.h>
#include <vehicle_work/nmpc_params.h>

#include "vehicle_tick.h"

namespace VehicleWork
{
// The visitor must accept two call forms: name, field and range for numbers, and name and field
// for the switches. It is handed on to the controller's own list at the end, so it must cope with
// the field types there as well.
template <class Visit>
void visitVehicleParams(VehicleConfig* c, Visit&& visit)
{
  using node_support::DoubleRange;
  using node_support::IntRange;
  visit("v_target", &c->v_target, DoubleRange::positive());
  visit("curvature_k", &c->curvature_k, DoubleRange::any());
  visit("v_min", &c->v_min, DoubleRange::any());
  visit("max_brake_accel", &c->max_brake_accel, DoubleRange::any());
  // Positive because the motion estimate divides by it and the filter gain is built from it.
  visit("tick_dt", &c->tick_dt, DoubleRange::positive());
  visit("loop_rate", &c->loop_rate, DoubleRange::between(0.1, 10000.0));
  visit("initial_x", &c->initial_x, DoubleRange::any());
  visit("initial_y", &c->initial_y, DoubleRange::any());
  visit("initial_yaw", &c->initial_yaw, DoubleRange::any());
  visit("pid_kp", &c->pid_kp, DoubleRange::any());
  visit("pid_ki", &c->pid_ki, DoubleRange::any());
  visit("pid_kd", &c->pid_kd, DoubleRange::any());
  // The limit is used as the interval from -accel_limit to accel_limit, which a negative value
  // would turn inside out.
  visit("accel_limit", &c->accel_limit, DoubleRange::atLeast(0.0));
  visit("passes", &c->passes, IntRange::between(0, 1000));
  visit("pass_threshold", &c->pass_threshold, DoubleRange::atLeast(0.0));
  visit("model_noise_std", &c->model_noise_std, DoubleRange::atLeast(0.0));
  // The field is unsigned but the range check works on int, so the value goes through a local. The
  // copy back must follow the visit, and a visitor must not keep this pointer, as the local is
  // gone after the call.
  int seed = static_cast<int>(c->model_noise_seed);
  visit("model_noise_seed", &seed, IntRange::atLeast(0));
  c->model_noise_seed = static_cast<unsigned>(seed);
  // Used twice by the tick: as the highest speed feedback accepted and as the upper bound of the
  // speed command.
  visit("max_speed_feedback", &c->max_speed_feedback, DoubleRange::atLeast(0.0));
  visit("steer_range_limit", &c->steer_range_limit, DoubleRange::positive());
  visit("steer_jump_limit", &c->steer_jump_limit, DoubleRange::positive());
  visit("goal_distance", &c->goal.goal_distance, DoubleRange::positive());
  visit("goal_progress", &c->goal.goal_progress, DoubleRange::between(0.0, 1.0));
  visit("progress_step", &c->goal.max_step, DoubleRange::positive());
  visit("goal_track_distance", &c->goal.max_track_distance, DoubleRange::positive());
  visit("reference_at_model_speed", &c->reference_at_model_speed);
  visit("anchor_at_previous_command", &c->anchor_at_previous_command);
  visit("pose_timeout", &c->safety.pose_timeout, DoubleRange::atLeast(0.0));
  visit("max_track_error", &c->safety.max_track_error, DoubleRange::atLeast(0.0));
  visit("track_error_ticks", &c->safety.track_error_ticks, IntRange::atLeast(0));
  visit("max_unsolved_ticks", &c->safety.max_unsolved_ticks, IntRange::atLeast(0));
  visit("console_lines", &c->console_lines);
  visit("speed_profile", &c->speed_profile);
  visit("grip", &c->profile.grip, DoubleRange::positive());
  // The small lower bound shuts out zero, which would leave no grip to plan with.
  visit("grip_fraction", &c->profile.grip_fraction, DoubleRange::between(1e-6, 1.0));
  visit("profile_v_max", &c->profile.v_max, DoubleRange::positive());
  visit("profile_accel", &c->profile.accel, DoubleRange::positive());
  visit("profile_brake", &c->profile.brake, DoubleRange::positive());
  visit("lateral_jerk", &c->profile.lateral_jerk, DoubleRange::atLeast(0.0));
  visit("profile_min_speed", &c->profile_min_speed, DoubleRange::atLeast(0.0));
  visit("drive_lag", &c->drive_lag, DoubleRange::atLeast(0.0));
  // Zero selects the unfiltered estimate with model noise added; a positive value selects the
  // low-pass filter, which adds no noise.
  visit("estimate_filter_tau", &c->estimate_filter_tau, DoubleRange::atLeast(0.0));
  visit("resample_spacing", &c->resample_spacing, DoubleRange::atLeast(0.0));
  visit("drive_loops", &c->drive_loops);
  // Zero means no lap counting. A positive count takes effect just with a speed profile on a
  // closed track.
  visit("laps", &c->laps, IntRange::between(0, 1000000));
  NMPC::visitControllerParams(&c->controller, &c->nmpc_options, &c->solver, visit);
}
}  // namespace VehicleWork
