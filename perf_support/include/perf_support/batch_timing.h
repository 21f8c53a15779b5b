#pragma once
// Timing of calls too short for a clock read each (a relayed message, a
// status tick): each benchmark iteration runs one batch, and the counters
// median_us and p99_us are per call over the batches (batch time / size).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include <perf_support/call_timer.h>

namespace perf_support
{
// Runs body() once per iteration; body handles `batch` calls.
template <typename Body>
void timeBatches(benchmark::State& state, std::size_t batch, Body body)
{
  CallTimer timer(std::size_t(1) << 18);
  for (auto _ : state)
  {
    timer.start();
    body();
    timer.stop(batch);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(batch));
  timer.report(state);
}
}  // namespace perf_support
