// One control step of the on-vehicle node: reference sampling (getPath,
// n = 9) plus the iterative NMPC (at most 6 passes, threshold 0.01 rad) with
// the on-vehicle configuration, on the lab track test_c.txt. Between timed
// steps the tick goes on as in the node (motion estimate from the pose
// change, steering guards, one model step at v_target, no measurement
// noise), so the controller sees the states of a lap. Standard output (the
// pass counts and the solver's log) goes to /dev/null while timing.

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

#include "../controller_nmpc_real/vehicle_cycle.h"

namespace
{
constexpr double kVTarget = 0.6;   // m/s
constexpr double kTickDt = 0.02;   // s
constexpr double kInitialX = 6.0;  // built-in start pose of the node
constexpr double kInitialY = 3.5;
constexpr double kInitialYaw = 1.6346073395508895;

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
  const VehicleCycle::Configuration config = VehicleCycle::vehicleConfiguration();
  controller.initialize(config.parameters, config.model, config.constraint, config.weights);
  const NMPC::Model& m = controller.model_;

  vehicleState car{kInitialX, kInitialY, kVTarget, 0.0, kInitialYaw, 0.0};
  vehicleState last = car;
  double last_steer = 0.0;
  std::vector<PathPlanner::PoseStamped> reference;
  std::vector<NMPC::State> predicted;
  std::vector<double> step_us;
  std::vector<double> get_path_us;
  step_us.reserve(100000);
  get_path_us.reserve(100000);
  int nan_answers = 0;
  int laps = 0;
  double max_lateral_error = 0.0;

  for (auto _ : bench)
  {
    const VehicleCycle::MotionEstimate motion =
        VehicleCycle::estimateMotion(car.x, car.y, car.yaw, last.x, last.y, last.yaw, kTickDt, kVTarget);
    last = car;
    NMPC::State state{motion.r, motion.v_y, 0.0, 0.0, motion.v_x, last_steer};
    NMPC::ControlOutput output{0, std::nan("")};

    const auto start = std::chrono::steady_clock::now();
    planner.getPath({car.x, car.y, car.yaw, motion.v_x, 0.0}, controller.parameters_.dt, kVTarget, 0.1, 5000.0, 0.2,
                    controller.parameters_.pred_horizon - 1, &reference);
    const auto sampled = std::chrono::steady_clock::now();
    state.e_psi = VehicleCycle::headingError(car.yaw, reference[0].yaw);
    state.e_y = planner.nearest_error_;
    max_lateral_error = std::fmax(max_lateral_error, std::fabs(state.e_y));
    controller.update(state, reference, 6, 0.01, planner.path_curvature_, &output, &predicted);
    const auto end = std::chrono::steady_clock::now();
    step_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    get_path_us.push_back(std::chrono::duration<double, std::micro>(sampled - start).count());

    if (std::isnan(output.steer))
    {
      ++nan_answers;
    }
    bool corrected = false;
    double rejects = 0.0;
    const double steer = VehicleCycle::jumpGuard(VehicleCycle::rangeGuard(output.steer, last_steer, &corrected),
                                                 last_steer, &rejects);
    last_steer = steer;
    car = update_state(kTickDt, car.x, car.y, car.yaw, motion.v_y, motion.r, steer, kVTarget, m.wheelbase, m.l_f,
                       m.l_r, m.B_f, m.B_r, m.C_f, m.C_r, m.D_f, m.D_r, m.E_f, m.E_r, m.m, m.I_z);
    if (std::hypot(car.x - planner.end_x_, car.y - planner.end_y_) < VehicleCycle::kGoalDistance &&
        planner.nearest_t_ > VehicleCycle::kGoalProgress * planner.spline_max_t_)
    {
      ++laps;
      car = {kInitialX, kInitialY, kVTarget, 0.0, kInitialYaw, 0.0};
      last = car;
      last_steer = 0.0;
    }
  }
  std::remove("cur.txt");
  std::remove("xy.txt");
  rmdir(scratch);
  bench.counters["median_us"] = ControllerCommon::percentile(step_us, 50.0);
  bench.counters["p99_us"] = ControllerCommon::percentile(step_us, 99.0);
  bench.counters["getPath_median_us"] = ControllerCommon::percentile(get_path_us, 50.0);
  bench.counters["iters"] = static_cast<double>(step_us.size());
  bench.counters["nan_answers"] = nan_answers;
  bench.counters["laps"] = laps;
  bench.counters["max_lateral_error_m"] = max_lateral_error;
}
BENCHMARK(BM_ControlStepOnVehicle_TestC_N10_Nc5_6passes)->Iterations(3000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
