// The simulator MPC's own QPs (N = 40, Nc = 20: 200 variables, 240 rows) as
// a recorded sequence: the controller (MPC::Controller, one linearisation at
// the measured state and one solve per tick, the node's configuration)
// drives its kinematic model along a track at 2 m/s for 2000 ticks of
// 20 ms, and the QP of every tick is kept (data only, no solver state).
// For the solver's benchmark and for the test that its answers stay the
// same to the bit.
#pragma once

#include <cmath>
#include <vector>

#include <controller_mpc/mpc.h>
#include <controller_mpc/mpc_configuration.h>
#include <controller_mpc/path_planner.h>
#include <planner_core/angles.h>
#include <qp_layer/qp_problem.h>

namespace MpcQpSequence
{
constexpr int kTicks = 2000;
constexpr double kVelocity = 2.0;  // m/s
constexpr double kTrackScale = 0.0025;
constexpr int kSubstepsPerTick = 2;  // 0.02 s tick over the model's 0.01 s step

// The track point nearest to the world origin, as the node's reset asks for.
inline MPC::State startOnTrack(PathPlanner::Planner* planner)
{
  std::vector<PathPlanner::PoseStamped> first;
  planner->getPath({0.0, 0.0, 0.0, 0.0, 0.0}, 0.0, 0.0, 0.0, 0.0, 1.0, 1, &first);
  return {first[0].x, first[0].y, first[0].yaw, 0.0, 0.0, 0.0};
}

// kTicks QPs of the closed loop on track_file (racetrack01.txt for the
// figures), or fewer if the track cannot be read.
inline std::vector<qp_layer::QPProblem<double>> record(const char* track_file)
{
  std::vector<qp_layer::QPProblem<double>> ticks;
  PathPlanner::Planner planner;
  if (!planner.loadPath(track_file, kTrackScale))
    return ticks;
  MPC::Controller controller;
  const MPC::Configuration config = MPC::simulatorConfiguration();
  controller.initialize(config.parameters, config.model, config.constraint, config.weights);
  MPC::IterativeController model;  // its simulate() moves the car
  model.initialize(config.parameters, config.model, config.constraint, config.weights);
  const int n = controller.parameters_.pred_horizon - 1;
  MPC::State car = startOnTrack(&planner);
  std::vector<PathPlanner::PoseStamped> track;
  std::vector<MPC::State> prediction;
  for (int tick = 0; tick < 4 * kTicks && static_cast<int>(ticks.size()) < kTicks; ++tick)
  {
    const MPC::State state{car.x, car.y, HeadingWrap::halfOpenByFormula(car.yaw), car.v, car.steer_angle, car.accel};
    MPC::ControlOutput output{0, 0.0, 0.0};
    planner.getPath({car.x, car.y, car.yaw, car.v, 0.0}, controller.parameters_.dt, kVelocity, 0.5, 150.0, 0.25, n,
                    &track);
    controller.update(state, state, track, &output, &prediction);
    if (controller.qp_.osqp_workspace_ != nullptr)
      ticks.emplace_back(controller.qp_);  // the data of this tick's QP, no solver state
    if (!std::isfinite(output.steer) || !std::isfinite(output.accel))
    {
      car = startOnTrack(&planner);  // the lap starts again
      continue;
    }
    car.steer_angle = output.steer;
    car.accel = output.accel;
    for (int i = 0; i < kSubstepsPerTick; ++i)
      model.simulate(car, &car);
  }
  return ticks;
}

}  // namespace MpcQpSequence
