#pragma once
// Timing of calls too short for a clock read each (a relayed message, a
// status tick): each benchmark iteration runs one batch, and the counters
// median_us and p99_us are per call over the batches (batch time / size).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace batch_timing
{
inline double percentile(std::vector<double>& v, double fraction)
{
  const std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return v[at];
}

// Runs body() once per iteration; body handles `batch` calls.
template <typename Body>
void timeBatches(benchmark::State& state, std::size_t batch, Body body)
{
  std::vector<double> per_call_us;
  per_call_us.reserve(1 << 18);
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto stop = std::chrono::steady_clock::now();
    if (per_call_us.size() < per_call_us.capacity())
      per_call_us.push_back(std::chrono::duration<double, std::micro>(stop - start).count() /
                            static_cast<double>(batch));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(batch));
  if (!per_call_us.empty())
  {
    state.counters["median_us"] = percentile(per_call_us, 0.5);
    state.counters["p99_us"] = percentile(per_call_us, 0.99);
  }
}
}  // namespace batch_timing
