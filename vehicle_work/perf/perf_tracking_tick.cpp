// The on-vehicle tick with the tracking profile (config/nmpc_vehicle_node/
// tracking.yaml, as the node reads it; solver verbose off) on test_c.txt at
// 0.6, 1.0 and 1.5 m/s, and with the racing profile (racing.yaml) at grip
// fractions 0.8 and 0.9, driving on its own model (no pose source), lap after
// lap. Reported: the controller's time per tick (the log line's figure,
// processor clock) and the whole step's wall time, median and p99.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <perf_support/percentile.h>
#include <perf_support/silenced_output.h>

#include <node_support/profile_file.h>
#include <vehicle_work/vehicle_params.h>
#include "vehicle_tick.h"

namespace
{
bool profileConfig(const char* file, VehicleWork::VehicleConfig* config, std::string* error)
{
  ProfileFile::Entries entries;
  if (!ProfileFile::read(file, &entries, error))
    return false;
  return ProfileFile::apply(
      entries, [config](auto&& visit) { VehicleWork::visitVehicleParams(config, visit); }, error);
}

void runTicks(benchmark::State& bench, const VehicleWork::VehicleConfig& config)
{
  char scratch[] = "/tmp/perf_tracking_tick_XXXXXX";  // loadPath writes cur.txt and xy.txt here
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0)
  {
    bench.SkipWithError("no scratch directory");
    return;
  }
  perf_support::SilencedOutput silence;
  PathPlanner::Planner track;
  if (VehicleWork::loadVehicleTrack(TRACK_FILE, &track, config.resample_spacing, config.drive_loops) !=
      VehicleWork::TrackLoad::ok)
  {
    bench.SkipWithError("track file not loaded");
    return;
  }
  auto tick = std::make_unique<VehicleWork::VehicleTick>(config, track);
  std::vector<double> ctrl_us, step_us;
  ctrl_us.reserve(100000);
  step_us.reserve(100000);
  int laps = 0, non_finite = 0;
  double t = 0.0;
  for (auto _ : bench)
  {
    const auto start = std::chrono::steady_clock::now();
    const VehicleWork::VehicleRecord rec = tick->step(t);
    const auto end = std::chrono::steady_clock::now();
    t += config.tick_dt;
    step_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ctrl_us.push_back(rec.log.t_ctrl * 1e6);
    non_finite += std::isfinite(rec.steer_command) ? 0 : 1;
    if (rec.goal_reached)
    {
      ++laps;
      tick = std::make_unique<VehicleWork::VehicleTick>(config, track);
    }
  }
  std::remove("cur.txt");
  std::remove("xy.txt");
  rmdir(scratch);
  bench.counters["median_us"] = perf_support::percentile(ctrl_us, 50.0);
  bench.counters["p99_us"] = perf_support::percentile(ctrl_us, 99.0);
  bench.counters["step_median_us"] = perf_support::percentile(step_us, 50.0);
  bench.counters["step_p99_us"] = perf_support::percentile(step_us, 99.0);
  bench.counters["iters"] = static_cast<double>(ctrl_us.size());
  bench.counters["laps"] = laps;
  bench.counters["non_finite_commands"] = non_finite;
}
void BM_TrackingTick_TestC(benchmark::State& bench)
{
  VehicleWork::VehicleConfig config;
  std::string error;
  if (!profileConfig(TRACKING_PROFILE_FILE, &config, &error))
  {
    bench.SkipWithError(error.c_str());
    return;
  }
  config.v_target = bench.range(0) / 10.0;
  runTicks(bench, config);
}

void BM_RacingTick_TestC(benchmark::State& bench)
{
  VehicleWork::VehicleConfig config;
  std::string error;
  if (!profileConfig(RACING_PROFILE_FILE, &config, &error))
  {
    bench.SkipWithError(error.c_str());
    return;
  }
  config.profile.grip_fraction = bench.range(0) / 10.0;
  runTicks(bench, config);
}
// Argument: v_target in dm/s.
BENCHMARK(BM_TrackingTick_TestC)->Arg(6)->Arg(10)->Arg(15)->Iterations(3000)->Unit(benchmark::kMicrosecond);
// Argument: the grip fraction in tenths.
BENCHMARK(BM_RacingTick_TestC)->Arg(8)->Arg(9)->Iterations(3000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
