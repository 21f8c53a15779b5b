#include "bench_tick.h"

#include <cmath>
#include <limits>
#include <utility>

#include <controller_nmpc_real/reference_at_speed.h>
#include <node_common/command_clamp.h>
#include <planner_core/angles.h>
#include <vehicle_work/bench_params.h>

namespace VehicleWork
{
BenchConfig::BenchConfig()
{
  setBenchParamDefaults(this);
}

BenchTick::BenchTick(const BenchConfig& config, PathPlanner::Planner planner)
    : config_(config), planner_(std::move(planner)), goal_(config.goal)
{
  const NMPC::Configuration& c = config_.controller;
  controller_.initialize(c.parameters, c.model, c.constraint, c.weights);
  controller_.setOptions(config_.nmpc_options);
  controller_.setPassCountPrinted(config_.console_lines);
  controller_.qp_.setSolverSettings(config_.solver);
}

void BenchTick::onPoseX(double x, double /*t*/)
{
  state_.x = x;
  got_x_ = true;
}

void BenchTick::onPoseY(double y, double /*t*/)
{
  state_.y = y;
  got_y_ = true;
}

void BenchTick::onPoseYaw(double yaw, double /*t*/)
{
  state_.yaw = yaw;
  got_yaw_ = true;
}

void BenchTick::onPose(double x, double y, double yaw, double t)
{
  onPoseX(x, t);
  onPoseY(y, t);
  onPoseYaw(yaw, t);
}

bool BenchTick::onPath(const std::vector<PathPlanner::PoseStamped>& poses, double /*t*/)
{
  path_.clear();
  for (std::size_t i = 0; i < poses.size(); ++i)
    path_.push_back(PathPlanner::PoseStamped{poses[i].x, poses[i].y, poses[i].yaw, config_.v_target,
                                             static_cast<double>(i) * config_.path_pose_dt});
  // A path shorter than the controller reads is no valid path.
  has_track_ = !path_.empty() && path_.size() >= config_.min_path_poses;
  return has_track_;
}

BenchRecord BenchTick::step(double now_s)
{
  estimate(now_s);
  BenchRecord rec{};
  rec.state = state_;
  if (!has_track_)
    return rec;
  rec.has_track = true;
  sampleReference(&rec);
  guard(solve(rec), &rec);
  rec.goal_distance = NodeCommon::distanceToEnd(state_.x, state_.y, planner_.end_x_, planner_.end_y_);
  rec.goal_reached = goal_.reached(rec.goal_distance, planner_.spline_max_t_);
  return rec;
}

void BenchTick::estimate(double now_s)
{
  if (first_calc_)
  {
    state_.v_x = 0.0;
    state_.v_y = 0.0;
    first_calc_ = false;
  }
  else
  {
    const BenchNmpc::Velocity v = BenchNmpc::velocityFromPositions(now_s - prev_time_, state_.x, state_.y, prev_x_,
                                                                   prev_y_, config_.min_estimate_dt);
    state_.v_x = v.v_x;
    state_.v_y = v.v_y;
    if (config_.body_frame_estimate)
      toBodyFrame(now_s - prev_time_);
  }
  prev_time_ = now_s;
  prev_x_ = state_.x;
  prev_y_ = state_.y;
  prev_yaw_ = state_.yaw;
  state_.v_x = BenchNmpc::floorSpeed(state_.v_x, config_.min_speed);
}

// (v_x, v_y) along the track's axes into the car's frame; r from the
// heading change over dt (0 without elapsed time, as the velocity).
void BenchTick::toBodyFrame(double dt)
{
  const double c = std::cos(state_.yaw), s = std::sin(state_.yaw);
  const double forward = c * state_.v_x + s * state_.v_y;
  const double lateral = -s * state_.v_x + c * state_.v_y;
  state_.v_x = forward;
  state_.v_y = lateral;
  state_.r = dt > config_.min_estimate_dt ? HeadingWrap::byWholeTurns(state_.yaw - prev_yaw_) / dt : 0.0;
}

void BenchTick::sampleReference(BenchRecord* rec)
{
  if (config_.reference_from_track)
  {
    VehicleCycle::referenceAtSpeed(&planner_, state_.x, state_.y, controller_.parameters_.dt, config_.v_target,
                                   controller_.parameters_.pred_horizon - 1, &reference_, &curvature_);
    rec->state = state_;
    rec->e_psi = BenchNmpc::headingError(state_.yaw, reference_.front().yaw);
    goal_.observe(planner_.nearest_t_, std::fabs(planner_.nearest_error_));
    rec->e_y = planner_.nearest_error_;
    return;
  }
  reference_ = path_;
  rec->state = state_;
  rec->e_psi = BenchNmpc::headingError(state_.yaw, reference_.front().yaw);
  // Lateral error against the loaded track, signed like the planner's
  // (positive left of the track direction); the search also tells the goal
  // test how far along the track the car has come.
  planner_.nearestPointOnSpline(state_.x, state_.y, config_.nearest_eps);
  goal_.observe(planner_.nearest_t_, std::fabs(planner_.nearest_error_));
  rec->e_y = planner_.nearest_error_;
}

NMPC::ControlOutput BenchTick::solve(const BenchRecord& rec)
{
  const NMPC::State state{state_.r, state_.v_y, rec.e_psi, rec.e_y, state_.v_x, last_steer_};
  const std::vector<double> curvature =
      config_.reference_from_track ? curvature_ : BenchNmpc::pathCurvature(reference_);
  // A tick whose controller gives no answer at all leaves NaN here, which the
  // guard treats like a failed solve.
  NMPC::ControlOutput output{0, std::numeric_limits<double>::quiet_NaN()};
  controller_.update(state, reference_, config_.passes, config_.pass_threshold, curvature, &output, &predicted_);
  return output;
}

void BenchTick::guard(const NMPC::ControlOutput& output, BenchRecord* rec)
{
  const BenchNmpc::SteerChoice choice = BenchNmpc::guardSteer(output.steer, last_steer_, config_.jump_limit);
  rec->non_finite = choice.non_finite;
  rec->solver_code = output.error_code;
  rec->raw_steer = output.steer;
  // Within the steering limit the controller was given, never backwards
  // (node_common/command_clamp.h).
  const double limit = config_.controller.constraint.max_steer;
  const double steer = NodeCommon::clampCommand(choice.steer, -limit, limit, &clamp_count_);
  const double path_speed = reference_.empty() ? 0.0 : reference_.front().v;
  const double speed = NodeCommon::clampCommand(path_speed, 0.0, HUGE_VAL, &clamp_count_);
  last_steer_ = steer;
  rec->steer_command = steer;
  rec->speed_command = speed;
  rec->clamp_count = clamp_count_;
}
}  // namespace VehicleWork
