#pragma once
// The simulator MPC node's control tick as one object, free of ROS: the
// latest car state from the simulator is stored; step() turns it into the
// controller's state, samples the reference along the track, solves the
// iterative linear MPC and keeps the command (the previous one when the
// answer is not finite). The node converts messages, publishes the record
// and keeps time.

#include <vector>

#include <controller_mpc/mpc.h>
#include <controller_mpc/mpc_configuration.h>
#include <controller_mpc/path_planner.h>
#include <planner_core/pose_stamped.h>
#include <qp_layer/qp_problem.h>

#include "reset_retry.h"
#include "sim_control.h"

namespace SimControl
{
// Every constant of the simulator MPC tick. The built-in values come from
// the node's schema (config/mpc_sim_node/schema.yaml, which the build makes
// into <car_model/sim_params.h> with the parameters' checks); the fields'
// units and meanings are there and in parameters.md beside it.
struct SimConfig
{
  SimConfig();  // every field at its built-in value

  MPC::Configuration controller;
  // Reference speed 2 m/s; the planner uses only the speed.
  ReferenceSettings reference;
  int passes;
  double pass_threshold;
  qp_layer::SolverSettings solver;
  double loop_rate;     // Hz
  double retry_period;  // s between reset attempts
  int max_reset_refusals;
  double track_scale;
};

// What one tick publishes.
struct SimRecord
{
  bool answered;              // the controller's answer was finite and became the command
  double steer_command;       // rad, "cmd_vel" angular.z
  double accel_command;       // m/s^2, "cmd_vel" linear.x
  MPC::ControlOutput answer;  // the controller's own answer (NaN when none)
};

class SimTick
{
public:
  // planner: a loaded track.
  SimTick(const SimConfig& config, PathPlanner::Planner planner);

  // The latest simulator reading; a reading with a field that is not finite
  // is ignored (false) and the previous one stays in use.
  bool onCarState(const CarReading& car, double t);

  // The pose the simulator is reset to: the track point nearest the origin,
  // with the track's heading there.
  PathPlanner::PoseStamped resetPose();

  SimRecord step(double now_s);

  const SimConfig& config() const { return config_; }
  // This tick's reference poses and predicted states (valid until the next step).
  const std::vector<PathPlanner::PoseStamped>& track() const { return track_; }
  const std::vector<MPC::State>& prediction() const { return prediction_; }

private:
  MPC::State estimate() const;
  void sampleReference();
  MPC::ControlOutput solve(const MPC::State& state);
  SimRecord guard(const MPC::ControlOutput& answer);

  SimConfig config_;
  PathPlanner::Planner planner_;
  MPC::IterativeController controller_;
  CarReading car_{0.0, 0.0, 0.0, 0.0, 0.0};  // all 0 until the first reading
  double last_steer_angle_ = 0.0;
  double last_accel_ = 0.0;
  std::vector<PathPlanner::PoseStamped> track_;
  std::vector<MPC::State> prediction_;
};
}  // namespace SimControl
