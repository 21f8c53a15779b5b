/*
 * Runs one control tick as a chain: the stored reading and the last command form the controller's
 * state, the planner samples the reference, the controller solves, and the answer is taken or
 * dropped. The last command carries over between ticks, both as part of the next state and as what
 * is sent when an answer is dropped.
 */
#include "sim_tick.h"

#include <utility>

#include <car_model/sim_params.h>

namespace SimControl
{
SimConfig::SimConfig()
{
  setSimParamDefaults(this);
}

SimTick::SimTick(const SimConfig& config, PathPlanner::Planner planner) : config_(config), planner_(std::move(planner))
{
  const MPC::Configuration& c = config_.controller;
  controller_.initialize(c.parameters, c.model, c.constraint, c.weights);
  controller_.qp_.setSolverSettings(config_.solver);
}

bool SimTick::onCarState(const CarReading& car, double /*t*/)
{
  // A reading with NaN or infinity would reach the nearest-point search and
  // the QP.
  if (!isFinite(car))
    return false;
  car_ = car;
  return true;
}

PathPlanner::PoseStamped SimTick::resetPose()
{
  PathPlanner::PoseStamped initial_state{};
  std::vector<PathPlanner::PoseStamped> poses;
  planner_.getPath(initial_state, 0.0, 0.0, 0.0, 0.0, 1.0, 1, &poses);
  return poses[0];
}

SimRecord SimTick::step(double /*now_s*/)
{
  const MPC::State state = estimate();
  sampleReference();
  return guard(solve(state));
}

MPC::State SimTick::estimate() const
{
  return controllerState(car_, last_steer_angle_, last_accel_);
}

void SimTick::sampleReference()
{
  const ReferenceSettings& r = config_.reference;
  // State 0 is the car itself and needs no reference, so a horizon of 40 takes 39 poses.
  planner_.getPath(plannerPose(car_), controller_.parameters_.dt, r.velocity, r.min_velocity, r.curvature_k,
                   r.brake_accel, controller_.parameters_.pred_horizon - 1, &track_);
}

MPC::ControlOutput SimTick::solve(const MPC::State& state)
{
  // An update that is refused writes only the error code, so these starting values and the emptied
  // prediction are what the tick reports then.
  MPC::ControlOutput answer = unansweredOutput();
  prediction_.clear();
  controller_.update(state, track_, config_.passes, config_.pass_threshold, &answer, &prediction_);
  return answer;
}

SimRecord SimTick::guard(const MPC::ControlOutput& answer)
{
  SimRecord rec{};
  rec.answer = answer;
  rec.answered = takeAnswer(answer, &last_steer_angle_, &last_accel_);
  rec.steer_command = last_steer_angle_;
  rec.accel_command = last_accel_;
  return rec;
}
}  // namespace SimControl
