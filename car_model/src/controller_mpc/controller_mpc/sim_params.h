#pragma once
// Every private parameter of the simulator MPC node besides its track file
// (track_filename), as visit(name, field, check) over a SimConfig; the
// defaults are the fields' built-in values. min_accel may be 0 or negative
// (a brake), the other limits are positive; horizons at least 1.

#include <node_support/param_value.h>

#include "sim_tick.h"

namespace SimControl
{
template <class Visit>
void visitSimParams(SimConfig* c, Visit&& visit)
{
  using node_support::DoubleRange;
  using node_support::IntRange;
  MPC::Configuration& m = c->controller;
  visit("pred_horizon", &m.parameters.pred_horizon, IntRange::between(1, 1000));
  visit("control_horizon", &m.parameters.control_horizon, IntRange::between(1, 1000));
  visit("dt", &m.parameters.dt, DoubleRange::positive());
  visit("l_f", &m.model.l_f, DoubleRange::positive());
  visit("l_r", &m.model.l_r, DoubleRange::positive());
  visit("max_steer", &m.constraint.max_steer, DoubleRange::positive());
  visit("max_accel", &m.constraint.max_accel, DoubleRange::positive());
  visit("min_accel", &m.constraint.min_accel, DoubleRange::any());
  visit("max_steer_rate", &m.constraint.max_steer_rate, DoubleRange::positive());
  visit("max_jerk", &m.constraint.max_jerk, DoubleRange::positive());
  visit("w_position", &m.weights.w_position, DoubleRange::atLeast(0.0));
  visit("w_angle", &m.weights.w_angle, DoubleRange::atLeast(0.0));
  visit("w_velocity", &m.weights.w_velocity, DoubleRange::atLeast(0.0));
  visit("w_accel", &m.weights.w_accel, DoubleRange::atLeast(0.0));
  visit("w_steer", &m.weights.w_steer, DoubleRange::atLeast(0.0));
  visit("v_target", &c->reference.velocity, DoubleRange::positive());
  visit("v_min", &c->reference.min_velocity, DoubleRange::any());
  visit("curvature_k", &c->reference.curvature_k, DoubleRange::any());
  visit("max_brake_accel", &c->reference.brake_accel, DoubleRange::any());
  visit("passes", &c->passes, IntRange::between(0, 1000));
  visit("pass_threshold", &c->pass_threshold, DoubleRange::atLeast(0.0));
  visit("loop_rate", &c->loop_rate, DoubleRange::between(0.1, 10000.0));
  visit("retry_period", &c->retry_period, DoubleRange::between(0.0, 60.0));
  visit("track_scale", &c->track_scale, DoubleRange::nonZero());
}
}  // namespace SimControl
