/*
 * Puts command checks, a command timeout and pose noise around vehicle_sim's two car models.
 * Commands are stored as they arrive and act at the next tick, which changes a copy when they have
 * gone stale and leaves the stored command as it was. Noise goes into the published pose alone and
 * is not fed back into the state. Commands and ticks must be stamped from the same clock, because
 * the timeout compares their times.
 */
#include "stand_in_cars.h"

#include <planner_core/angles.h>

namespace closed_loop
{
using vehicle_sim::checkCommandValue;
using vehicle_sim::CommandCheck;

DynamicCarSide::DynamicCarSide(const vehicle_sim::DynamicCarParams& params, const CarSide& side)
    : params_(params), noise_(side.noise), watch_(side.command_timeout_s)
{
  state_.x = side.x;
  state_.y = side.y;
  state_.yaw = HeadingWrap::halfOpen(side.yaw);
}

void DynamicCarSide::onSpeed(double speed, double now_s)
{
  if (checkCommandValue(speed, sanity_.max_abs_speed) != CommandCheck::kOk)
    return;
  command_.speed = speed;
  watch_.accept(now_s);
}

// Steering does not renew the watch: a car that gets steering but no accepted speed still counts
// as stale and is braked.
void DynamicCarSide::onSteer(double steer)
{
  if (checkCommandValue(steer, sanity_.max_abs_steer) == CommandCheck::kOk)
    command_.steer = steer;
}

PublishedPose DynamicCarSide::tick(double dt, double now_s)
{
  vehicle_sim::DrivingCommand applied = command_;
  // A stale command loses its speed only; the last steering stays applied while the car slows.
  if (!watch_.fresh(now_s))
    applied.speed = 0.0;
  vehicle_sim::stepDynamicCar(params_, applied, dt, &state_);
  const vehicle_sim::PoseOffset n = noise_.sample();
  // The noise can carry the heading past pi, so the sum is wrapped again: 3.14 + 0.01 = 3.15 is
  // published as about -3.133.
  return {static_cast<float>(state_.x + n.dx), static_cast<float>(state_.y + n.dy),
          static_cast<float>(HeadingWrap::halfOpen(state_.yaw + n.dyaw))};
}

KinematicCarSide::KinematicCarSide(const vehicle_sim::KinematicCarParams& params, const CarSide& side)
    : params_(params), noise_(side.noise), watch_(side.command_timeout_s)
{
  reset(side.x, side.y, side.yaw);
}

void KinematicCarSide::onCommand(double accel, double steer, double now_s)
{
  // The pair is taken whole or not at all: a refused steering value also drops the acceleration
  // and leaves the watch unrenewed.
  if (checkCommandValue(accel, sanity_.max_abs_accel) != CommandCheck::kOk ||
      checkCommandValue(steer, sanity_.max_abs_steer) != CommandCheck::kOk)
    return;
  command_.accel = accel;
  command_.steer = steer;
  watch_.accept(now_s);
}

void KinematicCarSide::reset(double x, double y, double yaw)
{
  state_ = vehicle_sim::KinematicCarState{};
  state_.x = x;
  state_.y = y;
  state_.yaw = HeadingWrap::halfOpen(yaw);
  // The old command goes with the old state, so that nothing commanded before the reset drives the
  // car after it.
  command_ = vehicle_sim::AccelCommand{};
  watch_.clear();
}

CarStateMessage KinematicCarSide::tick(double dt, double now_s)
{
  vehicle_sim::AccelCommand applied = command_;
  applied.stop = !watch_.fresh(now_s);
  if (!vehicle_sim::stepKinematicCar(params_, applied, dt, &state_))
    state_.v = 0.0;
  return reading();
}

// Draws a new noise sample at each call, so two readings of one state can differ; the body
// velocities come from the state without added noise.
CarStateMessage KinematicCarSide::reading()
{
  const vehicle_sim::PoseOffset n = noise_.sample();
  const vehicle_sim::BodyVelocity body = vehicle_sim::bodyVelocity(params_, state_);
  return {state_.x + n.dx, state_.y + n.dy, body.v_x, body.v_y, HeadingWrap::halfOpen(state_.yaw + n.dyaw)};
}
}  // namespace closed_loop
