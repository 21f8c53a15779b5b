// The on-vehicle node's tick (VehicleWork::VehicleTick with the built-in
// configuration) on the lab track test_c.txt, with no pose source: the tick
// drives on its own vehicle model, as the node does without positioning, so
// the controller sees the states of a lap. A tick that reaches the goal
// starts a new lap. Standard output (the pass counts and the solver's log)
// goes to /dev/null while timing.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <perf_support/percentile.h>
#include <perf_support/silenced_output.h>

#include "vehicle_tick.h"

namespace
{
void BM_VehicleTick_TestC_Builtin(benchmark::State& bench)
{
  // loadPath writes cur.txt and xy.txt into the working directory.
  char scratch[] = "/tmp/perf_vehicle_tick_XXXXXX";
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0)
  {
    bench.SkipWithError("no scratch directory");
    return;
  }
  perf_support::SilencedOutput silence;
  PathPlanner::Planner track;
  if (VehicleWork::loadVehicleTrack(TRACK_FILE, &track) != VehicleWork::TrackLoad::ok)
  {
    bench.SkipWithError("track file not loaded");
    return;
  }
  const VehicleWork::VehicleConfig config;
  auto tick = std::make_unique<VehicleWork::VehicleTick>(config, track);
  std::vector<double> step_us;
  std::vector<double> get_path_us;
  step_us.reserve(100000);
  get_path_us.reserve(100000);
  int nan_answers = 0;
  int laps = 0;
  double max_lateral_error = 0.0;
  double t = 0.0;

  for (auto _ : bench)
  {
    const auto start = std::chrono::steady_clock::now();
    const VehicleWork::VehicleRecord rec = tick->step(t);
    const auto end = std::chrono::steady_clock::now();
    t += config.tick_dt;
    step_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    get_path_us.push_back(rec.log.t_ref * 1e6);
    max_lateral_error = std::fmax(max_lateral_error, std::fabs(rec.log.e_y));
    if (rec.steer_corrected)
      ++nan_answers;
    if (rec.goal_reached)
    {
      ++laps;
      tick = std::make_unique<VehicleWork::VehicleTick>(config, track);
    }
  }
  std::remove("cur.txt");
  std::remove("xy.txt");
  rmdir(scratch);
  bench.counters["median_us"] = perf_support::percentile(step_us, 50.0);
  bench.counters["p99_us"] = perf_support::percentile(step_us, 99.0);
  bench.counters["getPath_median_us"] = perf_support::percentile(get_path_us, 50.0);
  bench.counters["iters"] = static_cast<double>(step_us.size());
  bench.counters["corrected_answers"] = nan_answers;
  bench.counters["laps"] = laps;
  bench.counters["max_lateral_error_m"] = max_lateral_error;
}
BENCHMARK(BM_VehicleTick_TestC_Builtin)->Iterations(3000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
