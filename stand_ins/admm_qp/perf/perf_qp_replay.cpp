// The recorded on-vehicle NMPC QP sequence (65 variables, 70 rows, 1001
// ticks), replayed as the reference solver was driven: per tick the four
// update calls and the solve, timed together. Each run replays the whole
// sequence in a new workspace; the setup tick is reported apart (setup_us).
//   median_us, p99_us   wall time per tick (ticks 1..)
//   cpu_median_us       thread CPU time per tick
//   iters               mean iterations per tick
//   us_per_iter         total time / total iterations
//   ref_iters_differ    ticks whose iteration count differs from the reference
//   recorded_median_us, recorded_us_per_iter
//                       the same figures recorded for this solver before its
//                       speed work (see kRecorded), and median_to_recorded,
//                       this run's median over the recorded one
#include "replay/reference_sequence.h"
#include "replay/sequence_replay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace
{

using namespace qp_replay;

// Median per tick and per iteration (median / mean iterations) of this
// sequence with the solver as it was before its speed work, measured on the
// development machine (AMD EPYC, shared with other work, so wall times move
// by a third with its load) in the ./run build configuration, alternating
// with the present solver on one core. A reference for the order of
// magnitude; a fair comparison runs both in the same session.
struct RecordedFigure
{
  double median_us, us_per_iter;
};
constexpr RecordedFigure kRecorded{88.8, 3.03};

double thread_cpu_us()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e6 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_nsec);
}

double percentile(std::vector<double> v, double p)
{
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1))];
}

void BM_qp_replay_nmpc_on_vehicle(benchmark::State& bench)
{
  std::string searched, error;
  const std::string path = find_reference_file(kNmpcSequenceFile, &searched);
  ReferenceSequence sequence;
  if (path.empty() || !load_reference_sequence(path, &sequence, &error))
  {
    bench.SkipWithError((path.empty() ? "reference sequence not found in " + searched : error).c_str());
    return;
  }
  std::vector<double> wall, cpu;
  double setup_us = 0.0;
  long iterations = 0, differ = 0, runs = 0;
  for (auto _ : bench)
  {
    SequenceReplay replay(sequence);
    ++runs;
    for (const ReferenceTick& tick : sequence.ticks)
    {
      const double cpu_start = thread_cpu_us();
      const auto start = std::chrono::steady_clock::now();
      const c_int code = replay.run_tick(tick);
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      const double cpu_us = thread_cpu_us() - cpu_start;
      if (code != 0 || replay.workspace() == nullptr)
      {
        bench.SkipWithError("a call of the replay failed");
        return;
      }
      differ += replay.workspace()->info->iter != tick.reference.iter;
      if (tick.tick == 0)
      {
        setup_us += us;
        continue;
      }
      wall.push_back(us);
      cpu.push_back(cpu_us);
      iterations += replay.workspace()->info->iter;
    }
  }
  double total = 0.0;
  for (double us : wall)
    total += us;
  bench.counters["median_us"] = percentile(wall, 50.0);
  bench.counters["p99_us"] = percentile(wall, 99.0);
  bench.counters["cpu_median_us"] = percentile(cpu, 50.0);
  bench.counters["iters"] = static_cast<double>(iterations) / static_cast<double>(wall.size());
  bench.counters["us_per_iter"] = total / static_cast<double>(iterations);
  bench.counters["ref_iters_differ"] = static_cast<double>(differ) / static_cast<double>(runs);
  bench.counters["setup_us"] = setup_us / static_cast<double>(runs);
  bench.counters["recorded_median_us"] = kRecorded.median_us;
  bench.counters["recorded_us_per_iter"] = kRecorded.us_per_iter;
  bench.counters["median_to_recorded"] = percentile(wall, 50.0) / kRecorded.median_us;
}

}  // namespace

BENCHMARK(BM_qp_replay_nmpc_on_vehicle)
    ->Name("BM_qp_replay/nmpc_on_vehicle_1001_ticks")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
