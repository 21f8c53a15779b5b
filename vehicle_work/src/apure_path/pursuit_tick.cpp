/*
 * Runs one pure-pursuit tick on the latest stored pose. A step samples a new trajectory, feeds the
 * goal tracker, moves the target, steers and then tests the goal. The target index and the goal
 * progress carry over between steps, while the trajectory is refilled by the planner.
 */
#include "pursuit_tick.h"

#include <cmath>
#include <utility>

namespace VehicleWork
{
PursuitTick::PursuitTick(const PursuitConfig& config, PathPlanner::Planner planner)
    : config_(config), planner_(std::move(planner)), goal_(config.goal)
{
}

void PursuitTick::onPoseX(double x, double /*t*/)
{
  x_ = x;
  got_x_ = true;
}

void PursuitTick::onPoseY(double y, double /*t*/)
{
  y_ = y;
  got_y_ = true;
}

void PursuitTick::onPoseYaw(double yaw, double /*t*/)
{
  yaw_ = yaw;
  got_yaw_ = true;
}

void PursuitTick::onPose(double x, double y, double yaw, double t)
{
  onPoseX(x, t);
  onPoseY(y, t);
  onPoseYaw(yaw, t);
}

PursuitRecord PursuitTick::step(double /*now_s*/)
{
  // Zeroing the record makes its command none and its goal flag false, which is what the early
  // return hands back.
  PursuitRecord rec{};
  rec.x = x_;
  rec.y = y_;
  rec.yaw = yaw_;
  rec.has_trajectory = sampleReference();
  if (!rec.has_trajectory)
    return rec;
  // Read before steer() may advance the index: if the target moves from 3 to 4, this tick still
  // publishes from 3 and steers toward 4.
  rec.published_from = target_index_;
  rec.target_inside = target_index_ < static_cast<int>(trajectory_.size());
  steer(&rec);
  rec.goal_distance = NodeCommon::distanceToEnd(x_, y_, planner_.end_x_, planner_.end_y_);
  rec.goal_reached = goal_.reached(rec.goal_distance, planner_.spline_max_t_);
  return rec;
}

bool PursuitTick::sampleReference()
{
  const PathPlanner::PoseStamped current{x_, y_, yaw_, 0.0, 0.0};
  planner_.getPath(current, config_.trajectory_dt, config_.v_target, config_.v_min, config_.curvature_k,
                   config_.max_brake_accel, config_.trajectory_poses, &trajectory_);
  if (trajectory_.empty())
    return false;
  // Progress is recorded after getPath, whose nearest-point results it reads, and before step()
  // asks whether the goal is reached.
  goal_.observe(planner_.nearest_t_, std::fabs(planner_.nearest_error_));
  return true;
}

void PursuitTick::steer(PursuitRecord* rec)
{
  target_index_ = PurePursuit::advanceTarget(target_index_, x_, y_, trajectory_, config_.reach_distance);
  rec->target_after = target_index_;
  rec->command = PursuitRecord::Command::none;
  // advanceTarget never steps past the last pose, but the index is kept across ticks and can
  // exceed a shorter new trajectory.
  if (target_index_ >= static_cast<int>(trajectory_.size()))
    return;
  const PathPlanner::PoseStamped& target = trajectory_[static_cast<std::size_t>(target_index_)];
  const double steer = PurePursuit::steeringToward(x_, y_, yaw_, target.x, target.y, config_.wheelbase,
                                                   config_.max_steer, config_.min_lookahead);
  rec->command = std::isfinite(steer) ? PursuitRecord::Command::sent : PursuitRecord::Command::not_finite;
  // Stored even when not finite; the command field decides whether it may be sent.
  rec->steer_command = steer;
  rec->speed_command = config_.v_target;
}
}  // namespace VehicleWork
