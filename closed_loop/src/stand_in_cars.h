#pragma once
// The simulator nodes' side of a run, as their nodes do it around
// vehicle_sim's models: sane commands only, a stale speed command brakes the
// car, the pose published after each step with its noise (float32 topics for
// the dynamic car, heading wrapped into [-pi, pi)).

#include <closed_loop/run.h>
#include <vehicle_sim/command_guard.h>
#include <vehicle_sim/dynamic_car.h>
#include <vehicle_sim/kinematic_car.h>
#include <vehicle_sim/pose_noise.h>

namespace closed_loop
{
struct PublishedPose
{
  double x, y, yaw;
};

// The fields of "car_state" the simulator node reads.
struct CarStateMessage
{
  double x, y, v_x, v_y, phi;
};

// The dynamic car of the on-vehicle setup and of the bench.
class DynamicCarSide
{
public:
  DynamicCarSide(const vehicle_sim::DynamicCarParams& params, const CarSide& side);

  // Commands as the node takes them; insane values are ignored.
  void onSpeed(double speed, double now_s);
  void onSteer(double steer);
  // One tick of dt seconds ending at now_s; the pose it publishes.
  PublishedPose tick(double dt, double now_s);

  const vehicle_sim::DynamicCarState& state() const { return state_; }
  const vehicle_sim::DrivingCommand& command() const { return command_; }
  // Moves the car where it stands (the simulator's "sim/push").
  void push(double dx, double dy)
  {
    state_.x += dx;
    state_.y += dy;
  }

private:
  vehicle_sim::DynamicCarParams params_;
  vehicle_sim::CommandSanity sanity_;
  vehicle_sim::PoseNoise noise_;
  vehicle_sim::CommandWatch watch_;
  vehicle_sim::DynamicCarState state_;
  vehicle_sim::DrivingCommand command_;
};

// The kinematic car of the simulator setup ("car_state", "cmd_vel", reset).
class KinematicCarSide
{
public:
  KinematicCarSide(const vehicle_sim::KinematicCarParams& params, const CarSide& side);

  void onCommand(double accel, double steer, double now_s);
  void reset(double x, double y, double yaw);
  // One tick of dt seconds ending at now_s; the reading it publishes.
  CarStateMessage tick(double dt, double now_s);
  CarStateMessage reading();

  const vehicle_sim::KinematicCarState& state() const { return state_; }
  const vehicle_sim::AccelCommand& command() const { return command_; }

private:
  vehicle_sim::KinematicCarParams params_;
  vehicle_sim::CommandSanity sanity_;
  vehicle_sim::PoseNoise noise_;
  vehicle_sim::CommandWatch watch_;
  vehicle_sim::KinematicCarState state_;
  vehicle_sim::AccelCommand command_;
};
}  // namespace closed_loop
