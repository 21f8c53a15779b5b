// Microseconds per GetLocation call with 4 and with 8 valid anchors, over
// random tags in the test room with exact ranges. Each call is also timed on
// its own for the median and p99 counters. GetLocation prints its ranking with
// five or more anchors; standard output goes to /dev/null while timing (the
// formatting stays part of the cost measured).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// Sends standard output to /dev/null for its lifetime.
class SilencedStdout
{
public:
  SilencedStdout()
  {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int sink = open("/dev/null", O_WRONLY);
    if (sink >= 0)
    {
      dup2(sink, STDOUT_FILENO);
      close(sink);
    }
  }
  ~SilencedStdout()
  {
    std::fflush(stdout);
    if (saved_ >= 0)
    {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
  }

private:
  int saved_;
};

double percentile(std::vector<double>& v, double fraction)
{
  const size_t at = static_cast<size_t>(fraction * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return v[at];
}

void BM_GetLocation(benchmark::State& state, int heard)
{
  const std::vector<room::Sample> samples = workload(heard);
  std::vector<double> call_us;
  call_us.reserve(1 << 20);
  size_t next = 0;
  {
    SilencedStdout quiet;
    for (auto _ : state)
    {
      const room::Sample& s = samples[next];
      next = (next + 1) % samples.size();
      vec3d best{ 0, 0, 0 };
      const auto start = std::chrono::steady_clock::now();
      const int result = GetLocation(&best, room::kAnchors, s.ranges);
      const auto stop = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(best);
      if (call_us.size() < call_us.capacity())
        call_us.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    }
  }
  if (!call_us.empty())
  {
    state.counters["median_us"] = percentile(call_us, 0.5);
    state.counters["p99_us"] = percentile(call_us, 0.99);
  }
}
}  // namespace

BENCHMARK_CAPTURE(BM_GetLocation, 4_anchors, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GetLocation, 8_anchors, 8)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
