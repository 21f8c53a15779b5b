// The solver on the on-vehicle NMPC's own QPs (N = 10, Nc = 5: 65 variables,
// 70 rows). The controller (NMPC::Controller, one linearisation at the
// measured state and one solve per tick, the car's configuration) drives
// its model along test_c.txt for 2000 ticks of 20 ms, as the node's tick
// does; the QP of every tick is recorded and then solved again, tick after
// tick in one warm-started workspace, with only the layer's update calls
// and the solve timed (qp_layer/qp_sequence_timing.h).
//   BM_qp_nmpc_65x70/speed_table  reference speeds from the planner's table
//   BM_qp_nmpc_65x70/v0.6         every reference speed 0.6 m/s (badly
//                                 conditioned; reported, never a non-finite
//                                 answer called solved)
// Counters: median_us, p99_us (wall, per tick), cpu_median_us, iters (mean
// per tick), us_per_iter, setup_us, the statuses, non_finite_solved and
// runs_identical.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <perf_support/percentile.h>
#include <perf_support/silenced_output.h>
#include <qp_layer/qp_sequence_timing.h>
#include <vehicle_work/nmpc.h>
#include <vehicle_work/nmpc_configuration.h>
#include <vehicle_work/path_planner.h>
#include <vehicle_work/vehicle_model.h>

#include "../src/controller_nmpc_real/vehicle_cycle.h"

namespace
{
constexpr int kTicks = 2000;
constexpr int kRuns = 5;
constexpr double kVTarget = 0.6;   // m/s
constexpr double kTickDt = 0.02;   // s
constexpr double kInitialX = 6.0;  // start pose of the node
constexpr double kInitialY = 3.5;
constexpr double kInitialYaw = 1.6346073395508895;
// A lap ends (and the car starts again) near the track's end, late on it.
constexpr double kLapEndDistance = 1.2;  // m
constexpr double kLapEndProgress = 0.9;  // of spline_max_t_

// The controller's QP of every tick of the closed loop; empty if the track
// cannot be read.
std::vector<qp_layer::QPProblem<double>> recordSequence(double constant_reference_speed)
{
  std::vector<qp_layer::QPProblem<double>> ticks;
  char scratch[] = "/tmp/perf_qp_nmpc_XXXXXX";  // loadPath writes cur.txt and xy.txt here
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0)
    return ticks;
  PathPlanner::Planner planner;
  const bool loaded = planner.loadPath(TRACK_FILE, 1.0);
  std::remove("cur.txt");
  std::remove("xy.txt");
  rmdir(scratch);
  if (!loaded)
    return ticks;
  planner.speed_limit_.push_back(kVTarget);
  NMPC::Controller controller;
  const NMPC::Configuration config = NMPC::onVehicleConfiguration();
  controller.initialize(config.parameters, config.model, config.constraint, config.weights);
  const NMPC::Model& m = controller.model_;
  vehicleState car{kInitialX, kInitialY, kVTarget, 0.0, kInitialYaw, 0.0};
  vehicleState last = car;
  double last_steer = 0.0;
  std::vector<PathPlanner::PoseStamped> reference;
  std::vector<NMPC::State> predicted;
  while (static_cast<int>(ticks.size()) < kTicks)
  {
    const VehicleCycle::MotionEstimate motion =
        VehicleCycle::estimateMotion(car.x, car.y, car.yaw, last.x, last.y, last.yaw, kTickDt, kVTarget);
    last = car;
    planner.getPath({car.x, car.y, car.yaw, motion.v_x, 0.0}, controller.parameters_.dt, kVTarget, 0.1, 5000.0, 0.2,
                    controller.parameters_.pred_horizon - 1, &reference);
    if (constant_reference_speed > 0.0)
      for (auto& pose : reference)
        pose.v = constant_reference_speed;
    NMPC::State state{motion.r, motion.v_y, 0.0, 0.0, motion.v_x, last_steer};
    state.e_psi = VehicleCycle::headingError(car.yaw, reference[0].yaw);
    state.e_y = planner.nearest_error_;
    NMPC::ControlOutput output{0, std::nan("")};
    controller.update(state, state, reference, planner.path_curvature_, &output, &predicted);
    if (controller.qp_.osqp_workspace_ != nullptr)
      ticks.emplace_back(controller.qp_);  // the data of this tick's QP, no solver state
    bool corrected = false;
    double rejects = 0.0;
    last_steer =
        VehicleCycle::jumpGuard(VehicleCycle::rangeGuard(output.steer, last_steer, &corrected), last_steer, &rejects);
    car = update_state(kTickDt, car.x, car.y, car.yaw, motion.v_y, motion.r, last_steer, kVTarget, m.wheelbase, m.l_f,
                       m.l_r, m.B_f, m.B_r, m.C_f, m.C_r, m.D_f, m.D_r, m.E_f, m.E_r, m.m, m.I_z);
    if (std::hypot(car.x - planner.end_x_, car.y - planner.end_y_) < kLapEndDistance &&
        planner.nearest_t_ > kLapEndProgress * planner.spline_max_t_)
    {
      car = {kInitialX, kInitialY, kVTarget, 0.0, kInitialYaw, 0.0};
      last = car;
      last_steer = 0.0;
    }
  }
  return ticks;
}

void report(benchmark::State& bench, const qp_layer::QpSequenceTimes& t)
{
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

void runSequence(benchmark::State& bench, double constant_reference_speed)
{
  perf_support::SilencedOutput silence;
  const std::vector<qp_layer::QPProblem<double>> ticks = recordSequence(constant_reference_speed);
  if (static_cast<int>(ticks.size()) < kTicks)
  {
    bench.SkipWithError("track file not loaded or the controller set nothing up");
    return;
  }
  qp_layer::QpSequenceTimes times;
  for (auto _ : bench)
    qp_layer::timeQpSequence(ticks, kRuns, &times);
  report(bench, times);
}

void BM_qp_nmpc_speed_table(benchmark::State& bench)
{
  runSequence(bench, 0.0);
}
void BM_qp_nmpc_v0_6(benchmark::State& bench)
{
  runSequence(bench, kVTarget);
}
}  // namespace

BENCHMARK(BM_qp_nmpc_speed_table)
    ->Name("BM_qp_nmpc_65x70/speed_table_2000_ticks")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_qp_nmpc_v0_6)->Name("BM_qp_nmpc_65x70/v0.6_2000_ticks")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
