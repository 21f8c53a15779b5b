// One control step of the on-vehicle node: reference sampling (getPath,
// n = 9) plus the iterative NMPC (at most 6 passes, threshold 0.01 rad) with
// the on-vehicle configuration, on the lab track test_c.txt. Between timed
// steps the car is advanced by the node's own vehicle model at v_target, so
// the controller sees the states of a real lap. Standard output (the pass
// counts and the solver's log) goes to /dev/null while timing.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <qp_layer/controller_common.h>
#include <vehicle_work/nmpc.h>
#include <vehicle_work/path_planner.h>
#include <vehicle_work/vehicle_model.h>

namespace
{
constexpr double kVTarget = 0.6;   // m/s
constexpr double kTickDt = 0.02;   // s
constexpr double kInitialX = 6.0;  // built-in start pose of the node
constexpr double kInitialY = 3.5;
constexpr double kInitialYaw = 1.6346073395508895;

void configure(NMPC::IterativeController* controller)
{
  NMPC::Model model{};
  model.l_f = 0.19;
  model.l_r = 0.13;
  model.m = 4.5;
  model.D_f = model.D_r = 9.5;
  model.B_f = model.B_r = 10.0;
  model.C_f = 1.35;
  model.C_r = 1.3;
  model.E_f = model.E_r = -1.5;
  model.wheelbase = 0.32;
  model.I_z = 0.11;
  controller->initialize({10, 5, 0.1}, model, {0.6108652381980153, 1.7453292519943295, 0.05, 0.08726646259971647},
                         {0.0, 0.5, 100.0, 200.0, 5000.0, 500.0, 500.0});
}

double wrapOnce(double a)
{
  if (a > M_PI)
  {
    a -= 2.0 * M_PI;
  }
  if (a < -M_PI)
  {
    a += 2.0 * M_PI;
  }
  return a;
}

void BM_ControlStepOnVehicle_TestC_N10_Nc5_6passes(benchmark::State& bench)
{
  // loadPath writes cur.txt and xy.txt into the working directory.
  char scratch[] = "/tmp/bench_nmpc_XXXXXX";
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0)
  {
    bench.SkipWithError("no scratch directory");
    return;
  }
  ControllerCommon::SilencedStdout silence;
  PathPlanner::Planner planner;
  if (!planner.loadPath(TRACK_FILE, 1.0))
  {
    bench.SkipWithError("track file not loaded");
    return;
  }
  planner.speed_limit_.push_back(kVTarget);
  NMPC::IterativeController controller;
  configure(&controller);
  const NMPC::Model& m = controller.model_;

  vehicleState car{kInitialX, kInitialY, kVTarget, 0.0, kInitialYaw, 0.0};
  double last_steer = 0.0;
  std::vector<PathPlanner::PoseStamped> reference;
  std::vector<NMPC::State> predicted;
  std::vector<double> step_us;
  step_us.reserve(100000);
  int nan_answers = 0;

  for (auto _ : bench)
  {
    NMPC::State state{car.r, car.v_y, 0.0, 0.0, kVTarget, last_steer};
    NMPC::ControlOutput output{0, 0.0};
    const auto start = std::chrono::steady_clock::now();
    planner.getPath({car.x, car.y, car.yaw, kVTarget, 0.0}, controller.parameters_.dt, kVTarget, 0.1, 5000.0, 0.2,
                    controller.parameters_.pred_horizon - 1, &reference);
    state.e_psi = wrapOnce(car.yaw - reference[0].yaw);
    state.e_y = planner.nearest_error_;
    controller.update(state, reference, 6, 0.01, planner.path_curvature_, &output, &predicted);
    const auto end = std::chrono::steady_clock::now();
    step_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());

    // The node's guards, then one model tick; a lap ends near the track's end.
    double steer = output.steer;
    if (std::isnan(steer))
    {
      ++nan_answers;
      steer = 0.0;
    }
    steer = std::fmax(-M_PI / 2.0, std::fmin(M_PI / 2.0, steer));
    if (std::fabs(steer) > M_PI / 3.0)
    {
      steer = last_steer;
    }
    last_steer = steer;
    car = update_state(kTickDt, car.x, car.y, car.yaw, car.v_y, car.r, steer, kVTarget, m.wheelbase, m.l_f, m.l_r,
                       m.B_f, m.B_r, m.C_f, m.C_r, m.D_f, m.D_r, m.E_f, m.E_r, m.m, m.I_z);
    if (std::hypot(car.x - planner.end_x_, car.y - planner.end_y_) < 1.2)
    {
      car = {kInitialX, kInitialY, kVTarget, 0.0, kInitialYaw, 0.0};
      last_steer = 0.0;
    }
  }
  std::remove("cur.txt");
  std::remove("xy.txt");
  rmdir(scratch);
  bench.counters["median_us"] = ControllerCommon::percentile(step_us, 50.0);
  bench.counters["p99_us"] = ControllerCommon::percentile(step_us, 99.0);
  bench.counters["iters"] = static_cast<double>(step_us.size());
  bench.counters["nan_answers"] = nan_answers;
}
BENCHMARK(BM_ControlStepOnVehicle_TestC_N10_Nc5_6passes)->Iterations(3000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
