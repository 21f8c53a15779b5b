// The simulator node's tick (SimControl::SimTick with the built-in
// configuration: 39 reference poses at 2 m/s, 0.01 s apart, and the iterative
// linear MPC with N = 40, Nc = 20, a 200 x 240 QP) on racetrack01.txt at the
// node's scale 0.0025. Between timed ticks the car is advanced 0.02 s by the
// controller's own kinematic model under the commands, so the tick sees the
// states of a real lap; a tick without a finite answer starts the lap again.
// Standard output (the pass counts and the solver's log) goes to /dev/null
// while timing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <perf_support/percentile.h>
#include <perf_support/silenced_output.h>

#include "sim_tick.h"

namespace
{
constexpr int kSubstepsPerTick = 2;  // 0.02 s tick over the model's 0.01 s step

SimControl::CarReading reading(const MPC::State& car)
{
  return SimControl::CarReading{car.x, car.y, car.v, 0.0, car.yaw};
}

void BM_SimTick_Racetrack01_Builtin(benchmark::State& bench)
{
  perf_support::SilencedOutput silence;
  const SimControl::SimConfig config;
  PathPlanner::Planner track;
  if (!track.loadPath(TRACK_FILE, config.track_scale))
  {
    bench.SkipWithError("track file not loaded");
    return;
  }
  auto tick = std::make_unique<SimControl::SimTick>(config, track);
  // The car's motion: the controller's own model, in a controller of its own.
  MPC::IterativeController model;
  const MPC::Configuration& c = config.controller;
  model.initialize(c.parameters, c.model, c.constraint, c.weights);
  const PathPlanner::PoseStamped start = tick->resetPose();
  const MPC::State start_state{start.x, start.y, start.yaw, 0.0, 0.0, 0.0};
  MPC::State car = start_state;
  std::vector<double> step_us;
  step_us.reserve(100000);
  int nan_answers = 0;
  double max_offset = 0.0;
  double t = 0.0;

  for (auto _ : bench)
  {
    tick->onCarState(reading(car), t);
    const auto begin = std::chrono::steady_clock::now();
    const SimControl::SimRecord rec = tick->step(t);
    const auto end = std::chrono::steady_clock::now();
    t += 1.0 / config.loop_rate;
    step_us.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    max_offset = std::fmax(max_offset, std::hypot(tick->track()[0].x - car.x, tick->track()[0].y - car.y));
    if (!rec.answered)
    {
      // The node would send its previous command again; here the lap starts
      // again instead, so that every timed tick is a tick of a lap.
      ++nan_answers;
      tick = std::make_unique<SimControl::SimTick>(config, track);
      car = start_state;
      continue;
    }
    car.steer_angle = rec.steer_command;
    car.accel = rec.accel_command;
    for (int i = 0; i < kSubstepsPerTick; ++i)
      model.simulate(car, &car);
  }
  bench.counters["median_us"] = perf_support::percentile(step_us, 50.0);
  bench.counters["p99_us"] = perf_support::percentile(step_us, 99.0);
  bench.counters["iters"] = static_cast<double>(step_us.size());
  bench.counters["nan_answers"] = nan_answers;
  // Distance from the car to the first reference pose (0.02 m ahead on the track).
  bench.counters["max_offset_m"] = max_offset;
}
BENCHMARK(BM_SimTick_Racetrack01_Builtin)->Iterations(2000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
