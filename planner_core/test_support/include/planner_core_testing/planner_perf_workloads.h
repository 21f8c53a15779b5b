#pragma once

// Benchmark workloads of a planner build (either one: the planner type is a
// parameter, as the two builds are separate classes of the same name), the
// reference queries against the production ones side by side. Each call is
// timed on its own and reported as median_us / p99_us.

#include <perf_support/call_timer.h>
#include <planner_core/arc_length.h>
#include <planner_core/pose_stamped.h>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace PathPlanner
{
namespace perf
{
// Moves into a scratch folder once (the vehicle_work build writes cur.txt
// and xy.txt where it runs).
inline void enterScratchFolder()
{
  static const bool moved = []
  {
    char folder[] = "/tmp/perf_planner_XXXXXX";
    return mkdtemp(folder) != nullptr && chdir(folder) == 0;
  }();
  (void)moved;
}

// Car positions near the track: up to 0.5 off the spline at random t.
template <class P>
std::vector<std::pair<double, double>> carPositions(const P& planner)
{
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> ut(0.0, planner.spline_max_t_), offset(-0.5, 0.5);
  std::vector<std::pair<double, double>> cars;
  for (int i = 0; i < 256; ++i)
  {
    const double t = ut(rng);
    cars.emplace_back(planner.spline_x_(t) + offset(rng), planner.spline_y_(t) + offset(rng));
  }
  return cars;
}

template <class P>
void nearestPoint(benchmark::State& state, P (*make)(QueryMethod), QueryMethod method)
{
  P planner = make(method);
  const auto cars = carPositions(planner);
  perf_support::CallTimer timer;
  std::size_t i = 0;
  for (auto _ : state)
  {
    const auto& car = cars[i++ % cars.size()];
    timer.start();
    benchmark::DoNotOptimize(planner.nearestPointOnSpline(car.first, car.second, 1e-8));
    timer.stop();
  }
  timer.report(state);
}

// Random [a, b] over the whole track.
template <class P>
void arcLength(benchmark::State& state, P (*make)(QueryMethod), QueryMethod method)
{
  const P planner = make(method);
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> ut(0.0, planner.spline_max_t_);
  std::vector<std::pair<double, double>> ranges;
  for (int i = 0; i < 256; ++i)
  {
    const double a = ut(rng), b = ut(rng);
    ranges.emplace_back(std::min(a, b), std::max(a, b));
  }
  perf_support::CallTimer timer;
  std::size_t i = 0;
  for (auto _ : state)
  {
    const auto& r = ranges[i++ % ranges.size()];
    timer.start();
    benchmark::DoNotOptimize(planner.lengthOfSpline(r.first, r.second));
    timer.stop();
  }
  timer.report(state);
}

// Look-ahead of 0.5 to 15 m from random t.
template <class P>
void lookAhead(benchmark::State& state, P (*make)(QueryMethod), QueryMethod method)
{
  const P planner = make(method);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> ut(0.0, planner.spline_max_t_), ud(0.5, 15.0);
  std::vector<std::pair<double, double>> asks;
  for (int i = 0; i < 256; ++i)
    asks.emplace_back(ut(rng), ud(rng));
  perf_support::CallTimer timer;
  std::size_t i = 0;
  for (auto _ : state)
  {
    const auto& a = asks[i++ % asks.size()];
    timer.start();
    benchmark::DoNotOptimize(planner.pointWithFixedDistance(a.first, a.second, 1e-8));
    timer.stop();
  }
  timer.report(state);
}

// n = 10 poses, dt = 0.05, v_ref = 2 from cars near the track.
template <class P>
void getPath(benchmark::State& state, P (*make)(QueryMethod), QueryMethod method)
{
  P planner = make(method);
  const auto cars = carPositions(planner);
  std::vector<PoseStamped> path;
  perf_support::CallTimer timer;
  std::size_t i = 0;
  for (auto _ : state)
  {
    const auto& car = cars[i++ % cars.size()];
    timer.start();
    planner.getPath(PoseStamped{car.first, car.second, 0, 0, 0}, 0.05, 2.0, 0.1, 5000, 0.2, 10, &path);
    timer.stop();
    benchmark::DoNotOptimize(path.data());
  }
  timer.report(state);
}

// "<name>/literal" and "<name>/fast".
template <class P>
void registerPair(const std::string& name, void (*workload)(benchmark::State&, P (*)(QueryMethod), QueryMethod),
                  P (*make)(QueryMethod))
{
  benchmark::RegisterBenchmark((name + "/literal").c_str(), workload, make, QueryMethod::Literal);
  benchmark::RegisterBenchmark((name + "/fast").c_str(), workload, make, QueryMethod::Fast);
}

inline int runBenchmarks(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
}  // namespace perf
}  // namespace PathPlanner
