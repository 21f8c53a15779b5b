#pragma once
// Every private parameter of the simulator MPC node besides its track file
// (track_filename), as visit(name, field, check) over a SimConfig, in a fixed
// order; the defaults are the fields' built-in values. The visitor reads (the
// node's private parameters, a profile file) or lists the fields.
//
// Limits, steps, rates and the car's axle distances are positive; min_accel
// may take any sign (a brake, or a least push forward); horizons at least 1.

#include <cmath>

#include <node_support/param_value.h>
#include <node_support/solver_params.h>

#include "sim_tick.h"

namespace SimControl
{
template <class Visit>
void visitMpcParams(MPC::Configuration* m, Visit&& visit)
{
  using node_support::DoubleRange;
  using node_support::IntRange;
  const DoubleRange positive = DoubleRange::positive();
  const DoubleRange non_negative = DoubleRange::atLeast(0.0);
  visit("pred_horizon", &m->parameters.pred_horizon, IntRange::between(1, 1000));
  visit("control_horizon", &m->parameters.control_horizon, IntRange::between(1, 1000));
  visit("dt", &m->parameters.dt, positive);
  visit("l_f", &m->model.l_f, positive);
  visit("l_r", &m->model.l_r, positive);
  // tan(max_steer) enters the slip-angle bound: a quarter turn at most.
  visit("max_steer", &m->constraint.max_steer, DoubleRange{0.0, M_PI / 2.0, false});
  visit("max_accel", &m->constraint.max_accel, positive);
  visit("min_accel", &m->constraint.min_accel, DoubleRange::any());
  visit("max_steer_rate", &m->constraint.max_steer_rate, positive);
  visit("max_jerk", &m->constraint.max_jerk, positive);
  visit("w_position", &m->weights.w_position, non_negative);
  visit("w_angle", &m->weights.w_angle, non_negative);
  visit("w_velocity", &m->weights.w_velocity, non_negative);
  visit("w_accel", &m->weights.w_accel, non_negative);
  visit("w_steer", &m->weights.w_steer, non_negative);
}

template <class Visit>
void visitSimParams(SimConfig* c, Visit&& visit)
{
  using node_support::DoubleRange;
  using node_support::IntRange;
  visitMpcParams(&c->controller, visit);
  visit("v_target", &c->reference.velocity, DoubleRange::positive());
  visit("v_min", &c->reference.min_velocity, DoubleRange::any());
  visit("curvature_k", &c->reference.curvature_k, DoubleRange::any());
  visit("max_brake_accel", &c->reference.brake_accel, DoubleRange::any());
  visit("passes", &c->passes, IntRange::between(0, 1000));
  visit("pass_threshold", &c->pass_threshold, DoubleRange::atLeast(0.0));
  node_support::visitSolverParams(&c->solver, visit);
  visit("loop_rate", &c->loop_rate, DoubleRange::between(0.1, 10000.0));
  visit("retry_period", &c->retry_period, DoubleRange::between(0.0, 60.0));
  visit("max_reset_refusals", &c->max_reset_refusals, IntRange::between(1, 1000000));
  // Without a spline there is no reset pose and no reference to follow.
  visit("track_scale", &c->track_scale, DoubleRange::nonZero());
}
}  // namespace SimControl
