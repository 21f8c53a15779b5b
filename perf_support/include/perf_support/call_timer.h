#pragma once
// Per-call timing inside a Google Benchmark loop, reported as the user
// counters median_us and p99_us (what ./run bench tabulates), by the
// percentile rule of percentile.h.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include <perf_support/percentile.h>

namespace perf_support
{
// The median_us and p99_us counters of a run from its samples (microseconds
// per call); none when there is no sample.
inline void setTimingCounters(benchmark::State& state, const std::vector<double>& samples_us)
{
  if (samples_us.empty())
    return;
  state.counters["median_us"] = percentile(samples_us, 50.0);
  state.counters["p99_us"] = percentile(samples_us, 99.0);
}

class CallTimer
{
public:
  // At most `capacity` samples are kept (the first ones), so that a long run
  // cannot grow the buffer without bound; it is reserved here, before timing.
  explicit CallTimer(std::size_t capacity = std::size_t(1) << 20) : capacity_(capacity)
  {
    samples_us_.reserve(capacity_);
  }

  // Around the timed call, or a batch of `calls` calls (the sample is then
  // the time per call).
  void start() { start_ = std::chrono::steady_clock::now(); }
  void stop(std::size_t calls = 1)
  {
    const auto end = std::chrono::steady_clock::now();
    if (samples_us_.size() < capacity_ && calls > 0)
      samples_us_.push_back(std::chrono::duration<double, std::micro>(end - start_).count() /
                            static_cast<double>(calls));
  }

  void report(benchmark::State& state) const { setTimingCounters(state, samples_us_); }
  const std::vector<double>& samples_us() const { return samples_us_; }

private:
  std::size_t capacity_;
  std::chrono::steady_clock::time_point start_;
  std::vector<double> samples_us_;
};
}  // namespace perf_support
