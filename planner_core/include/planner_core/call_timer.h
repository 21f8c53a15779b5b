#pragma once

// Per-call timing inside a Google Benchmark loop, reported as the user
// counters median_us and p99_us (what ./run bench tabulates).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace PathPlanner
{
class CallTimer
{
public:
  // Around the one call that is timed.
  void start() { start_ = std::chrono::steady_clock::now(); }
  void stop()
  {
    const auto end = std::chrono::steady_clock::now();
    samples_us_.push_back(std::chrono::duration<double, std::micro>(end - start_).count());
  }

  void report(benchmark::State& state)
  {
    if (samples_us_.empty())
      return;
    std::sort(samples_us_.begin(), samples_us_.end());
    state.counters["median_us"] = quantile(0.5);
    state.counters["p99_us"] = quantile(0.99);
  }

private:
  double quantile(double q) const
  {
    const std::size_t i = static_cast<std::size_t>(q * static_cast<double>(samples_us_.size() - 1) + 0.5);
    return samples_us_[std::min(i, samples_us_.size() - 1)];
  }

  std::chrono::steady_clock::time_point start_;
  std::vector<double> samples_us_;
};
}  // namespace PathPlanner
