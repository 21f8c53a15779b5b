// One control step of the simulator node: reference sampling with the
// car_model planner (39 poses at 2 m/s, 0.01 s apart) plus the iterative
// linear MPC (at most 3 passes, threshold 0.01) with the node's own
// configuration (N = 40, Nc = 20: a 200 x 240 QP), on racetrack01.txt at the
// node's scale 0.0025. Between timed steps the car is advanced 0.02 s by the
// controller's own kinematic model under the commands, so the controller sees
// the states of a real lap. Standard output (the pass counts and the solver's
// log) goes to /dev/null while timing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include <controller_mpc/mpc.h>
#include <controller_mpc/path_planner.h>
#include <qp_layer/controller_common.h>

#include "../controller_mpc/sim_control.h"

namespace
{
constexpr double kVelocity = 2.0;   // gVelocity, m/s
constexpr double kTrackScale = 0.0025;
constexpr int kSubstepsPerTick = 2;  // 0.02 s tick over the model's 0.01 s step

// The track point nearest to the world origin, as the node's reset asks for.
MPC::State startOnTrack(PathPlanner::Planner* planner)
{
  std::vector<PathPlanner::PoseStamped> first;
  planner->getPath({0.0, 0.0, 0.0, 0.0, 0.0}, 0.0, 0.0, 0.0, 0.0, 1.0, 1, &first);
  return {first[0].x, first[0].y, first[0].yaw, 0.0, 0.0, 0.0};
}

void BM_ControlStepSimulator_Racetrack01_N40_Nc20_3passes(benchmark::State& bench)
{
  ControllerCommon::SilencedStdout silence;
  PathPlanner::Planner planner;
  if (!planner.loadPath(TRACK_FILE, kTrackScale))
  {
    bench.SkipWithError("track file not loaded");
    return;
  }
  MPC::IterativeController controller;
  const SimControl::MPCConfiguration config = SimControl::mpcConfiguration();
  controller.initialize(config.parameters, config.model, config.constraint, config.weights);
  const int n = controller.parameters_.pred_horizon - 1;

  MPC::State car = startOnTrack(&planner);  // x, y, yaw, v of the simulated car
  double last_steer_angle = 0.0;
  double last_accel = 0.0;
  std::vector<PathPlanner::PoseStamped> track;
  std::vector<MPC::State> prediction;
  std::vector<double> step_us;
  step_us.reserve(100000);
  int nan_answers = 0;
  double max_offset = 0.0;

  for (auto _ : bench)
  {
    const MPC::State state{car.x, car.y, SimControl::normalizeAngle(car.yaw), car.v, last_steer_angle, last_accel};
    MPC::ControlOutput output{0, 0.0, 0.0};
    const auto start = std::chrono::steady_clock::now();
    planner.getPath({car.x, car.y, car.yaw, car.v, 0.0}, controller.parameters_.dt, kVelocity, 0.5, 150.0, 0.25, n,
                    &track);
    controller.update(state, track, SimControl::kMaxPasses, SimControl::kPassThreshold, &output, &prediction);
    const auto end = std::chrono::steady_clock::now();
    max_offset = std::fmax(max_offset, std::hypot(track[0].x - car.x, track[0].y - car.y));
    step_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());

    if (!std::isfinite(output.steer) || !std::isfinite(output.accel))
    {
      // The node would send its previous command again; here the lap starts
      // again instead, so that every timed step is a step of a lap.
      ++nan_answers;
      car = startOnTrack(&planner);
      last_steer_angle = last_accel = 0.0;
      continue;
    }
    last_steer_angle = output.steer;
    last_accel = output.accel;
    MPC::State moved = car;
    moved.steer_angle = output.steer;
    moved.accel = output.accel;
    for (int i = 0; i < kSubstepsPerTick; ++i)
    {
      controller.simulate(moved, &moved);
    }
    car = moved;
  }
  bench.counters["median_us"] = ControllerCommon::percentile(step_us, 50.0);
  bench.counters["p99_us"] = ControllerCommon::percentile(step_us, 99.0);
  bench.counters["iters"] = static_cast<double>(step_us.size());
  bench.counters["nan_answers"] = nan_answers;
  // Distance from the car to the first reference pose (0.02 m ahead on the track).
  bench.counters["max_offset_m"] = max_offset;
}
BENCHMARK(BM_ControlStepSimulator_Racetrack01_N40_Nc20_3passes)->Iterations(2000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
