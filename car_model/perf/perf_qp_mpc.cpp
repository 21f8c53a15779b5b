// The solver on the simulator MPC's own QPs (N = 40, Nc = 20: 200 variables,
// 240 rows). The controller (MPC::Controller, one linearisation at the
// measured state and one solve per tick, the node's configuration) drives
// its kinematic model along racetrack01.txt (scale 0.0025) at 2 m/s for 2000
// ticks of 20 ms; the QP of every tick is recorded and then solved again,
// tick after tick in one warm-started workspace, with only the layer's
// update calls and the solve timed (qp_layer/qp_sequence_timing.h).
// Counters: median_us, p99_us (wall, per tick), cpu_median_us, iters (mean
// per tick), us_per_iter, setup_us, the statuses, non_finite_solved and
// runs_identical.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <controller_mpc/mpc.h>
#include <controller_mpc/mpc_configuration.h>
#include <controller_mpc/path_planner.h>
#include <perf_support/percentile.h>
#include <perf_support/silenced_output.h>
#include <planner_core/angles.h>
#include <qp_layer/qp_sequence_timing.h>

namespace
{
constexpr int kTicks = 2000;
constexpr int kRuns = 5;
constexpr double kVelocity = 2.0;  // m/s
constexpr double kTrackScale = 0.0025;
constexpr int kSubstepsPerTick = 2;  // 0.02 s tick over the model's 0.01 s step

// The track point nearest to the world origin, as the node's reset asks for.
MPC::State startOnTrack(PathPlanner::Planner* planner)
{
  std::vector<PathPlanner::PoseStamped> first;
  planner->getPath({0.0, 0.0, 0.0, 0.0, 0.0}, 0.0, 0.0, 0.0, 0.0, 1.0, 1, &first);
  return {first[0].x, first[0].y, first[0].yaw, 0.0, 0.0, 0.0};
}

std::vector<qp_layer::QPProblem<double>> recordSequence()
{
  std::vector<qp_layer::QPProblem<double>> ticks;
  PathPlanner::Planner planner;
  if (!planner.loadPath(TRACK_FILE, kTrackScale))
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

void BM_qp_mpc(benchmark::State& bench)
{
  perf_support::SilencedOutput silence;
  const std::vector<qp_layer::QPProblem<double>> ticks = recordSequence();
  if (static_cast<int>(ticks.size()) < kTicks)
  {
    bench.SkipWithError("track file not loaded or the controller set nothing up");
    return;
  }
  qp_layer::QpSequenceTimes t;
  for (auto _ : bench)
    qp_layer::timeQpSequence(ticks, kRuns, &t);
  double total = 0.0;
  for (double us : t.wall_us)
    total += us;
  const double solves = static_cast<double>(t.wall_us.size());
  bench.counters["median_us"] = perf_support::percentile(t.wall_us, 50.0);
  bench.counters["p99_us"] = perf_support::percentile(t.wall_us, 99.0);
  bench.counters["cpu_median_us"] = perf_support::percentile(t.cpu_us, 50.0);
  bench.counters["iters"] = static_cast<double>(t.iterations) / solves;
  bench.counters["us_per_iter"] = total / static_cast<double>(t.iterations);
  bench.counters["setup_us"] = t.setup_us / kRuns;
  bench.counters["solved"] = static_cast<double>(t.solved) / kRuns;
  bench.counters["inaccurate"] = static_cast<double>(t.inaccurate) / kRuns;
  bench.counters["max_iter"] = static_cast<double>(t.max_iter) / kRuns;
  bench.counters["infeasible"] = static_cast<double>(t.infeasible) / kRuns;
  bench.counters["other"] = static_cast<double>(t.other + t.no_solution_record) / kRuns;
  bench.counters["non_finite_solved"] = static_cast<double>(t.non_finite_solved);
  bench.counters["runs_identical"] = t.runs_identical ? 1.0 : 0.0;
}
}  // namespace

BENCHMARK(BM_qp_mpc)->Name("BM_qp_mpc_200x240/v2_2000_ticks")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
