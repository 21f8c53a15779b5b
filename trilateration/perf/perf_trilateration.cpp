// Microseconds per GetLocation call with 4 and with 8 valid anchors, over
// random tags in the test room with exact ranges. Each call is also timed on
// its own for the median and p99 counters. GetLocation prints its ranking with
// five or more anchors; standard output goes to /dev/null while timing (the
// formatting stays part of the cost measured).
#include <benchmark/benchmark.h>

#include <perf_support/call_timer.h>
#include <perf_support/silenced_output.h>

#include <random>
#include <vector>

#include "test/room.h"

namespace
{
std::vector<room::Sample> workload(int heard)
{
  std::mt19937 rng(7);
  std::vector<room::Sample> samples;
  for (int n = 0; n < 512; ++n)
    samples.push_back(room::make_sample(rng, heard, 0));
  return samples;
}

void BM_GetLocation(benchmark::State& state, int heard)
{
  const std::vector<room::Sample> samples = workload(heard);
  perf_support::CallTimer timer;
  size_t next = 0;
  {
    perf_support::SilencedOutput quiet;
    for (auto _ : state)
    {
      const room::Sample& s = samples[next];
      next = (next + 1) % samples.size();
      vec3d best{0, 0, 0};
      timer.start();
      const int result = GetLocation(&best, room::kAnchors, s.ranges);
      timer.stop();
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(best);
    }
  }
  timer.report(state);
}
}  // namespace

BENCHMARK_CAPTURE(BM_GetLocation, 4_anchors, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GetLocation, 8_anchors, 8)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
