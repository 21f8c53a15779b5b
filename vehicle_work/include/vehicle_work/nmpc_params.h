#pragma once
// The NMPC controller's settings as named parameters, for the nodes that own
// one (on-vehicle, bench): visit(name, field, check) for each, in a fixed
// order, with node_support's checks. The visitor reads (a node's private
// parameters, a profile file) or writes (a listing) the fields.

#include <node_support/param_value.h>
#include <node_support/solver_params.h>
#include <qp_layer/qp_problem.h>
#include <vehicle_work/nmpc_configuration.h>
#include <vehicle_work/nmpc_options.h>

namespace NMPC
{
template <class Visit>
void visitModelParams(Model* m, Visit&& visit)
{
  const auto positive = node_support::DoubleRange::positive();
  visit("l_f", &m->l_f, positive);
  visit("l_r", &m->l_r, positive);
  visit("m", &m->m, positive);
  visit("D_f", &m->D_f, positive);
  visit("D_r", &m->D_r, positive);
  visit("B_f", &m->B_f, positive);
  visit("B_r", &m->B_r, positive);
  visit("C_f", &m->C_f, positive);
  visit("C_r", &m->C_r, positive);
  visit("E_f", &m->E_f, node_support::DoubleRange::between(-100.0, 1.0));
  visit("E_r", &m->E_r, node_support::DoubleRange::between(-100.0, 1.0));
  visit("wheelbase", &m->wheelbase, positive);
  visit("I_z", &m->I_z, positive);
}

template <class Visit>
void visitWeightParams(CostFunctionWeights* w, Visit&& visit)
{
  const auto non_negative = node_support::DoubleRange::atLeast(0.0);
  visit("w_yaw_rate", &w->w_yaw_rate, non_negative);
  visit("w_lateral_velocity", &w->w_lateral_velocity, non_negative);
  visit("w_heading_error", &w->w_heading_error, non_negative);
  visit("w_lateral_error", &w->w_lateral_error, non_negative);
  visit("w_steer", &w->w_steer, non_negative);
  visit("w_heading_slack", &w->w_heading_slack, non_negative);
  visit("w_lateral_slack", &w->w_lateral_slack, non_negative);
}

// Options as bools; a bool that is false keeps the built-in rule.
template <class Visit>
void visitOptionParams(Options* o, Visit&& visit)
{
  bool zero_order_hold = o->discretisation == Discretisation::kZeroOrderHold;
  bool steady_cornering = o->linearisation == Linearisation::kSteadyCornering;
  bool kinematic_model = o->model == PredictionModel::kKinematic;
  visit("zero_order_hold", &zero_order_hold);
  visit("steady_cornering", &steady_cornering);
  visit("kinematic_model", &kinematic_model);
  o->discretisation = zero_order_hold ? Discretisation::kZeroOrderHold : Discretisation::kExplicitEuler;
  o->linearisation = steady_cornering ? Linearisation::kSteadyCornering : Linearisation::kGivenPoint;
  o->model = kinematic_model ? PredictionModel::kKinematic : PredictionModel::kDynamic;
  visit("kinematic_lag", &o->kinematic_lag, node_support::DoubleRange::positive());
  visit("steady_state_references", &o->steady_state_references);
  visit("steer_change_cost", &o->steer_change_cost);
  visit("w_steer_change", &o->w_steer_change, node_support::DoubleRange::atLeast(0.0));
}

// Every setting of the controller: horizons (at least 1 each), step, model,
// constraints, weights, options and the solver's settings.
template <class Visit>
void visitControllerParams(Configuration* c, Options* o, qp_layer::SolverSettings* s, Visit&& visit)
{
  visit("pred_horizon", &c->parameters.pred_horizon, node_support::IntRange::between(1, 1000));
  visit("control_horizon", &c->parameters.control_horizon, node_support::IntRange::between(1, 1000));
  visit("dt", &c->parameters.dt, node_support::DoubleRange::positive());
  visitModelParams(&c->model, visit);
  const auto positive = node_support::DoubleRange::positive();
  visit("max_steer", &c->constraint.max_steer, positive);
  visit("max_steer_rate", &c->constraint.max_steer_rate, positive);
  visit("max_lateral_error", &c->constraint.max_lateral_error, positive);
  visit("max_heading_error", &c->constraint.max_heading_error, positive);
  visitWeightParams(&c->weights, visit);
  visitOptionParams(o, visit);
  node_support::visitSolverParams(s, visit);
}
}  // namespace NMPC
