// The solver on the simulator MPC's own QPs (N = 40, Nc = 20: 200 variables,
// 240 rows), recorded in the controller's closed loop on racetrack01.txt
// (scale 0.0025) at 2 m/s for 2000 ticks (test/mpc/mpc_qp_sequence.h) and
// then solved again, tick after tick in one warm-started workspace, with
// only the layer's update calls and the solve timed
// (qp_layer/qp_sequence_timing.h).
// Counters: median_us, p99_us (wall, per tick), cpu_median_us, iters (mean
// per tick), us_per_iter, setup_us, the statuses, non_finite_solved and
// runs_identical; recorded_median_us and recorded_us_per_iter, the same
// figures recorded for the solver before its speed work (kRecorded), and
// median_to_recorded, this run's median over the recorded one.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <perf_support/percentile.h>
#include <perf_support/silenced_output.h>
#include <qp_layer/qp_sequence_timing.h>

#include "../test/mpc/mpc_qp_sequence.h"

namespace
{
constexpr int kRuns = 5;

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
constexpr RecordedFigure kRecorded{291.6, 11.6};

void BM_qp_mpc(benchmark::State& bench)
{
  perf_support::SilencedOutput silence;
  const std::vector<qp_layer::QPProblem<double>> ticks = MpcQpSequence::record(TRACK_FILE);
  if (static_cast<int>(ticks.size()) < MpcQpSequence::kTicks)
  {
    bench.SkipWithError("track file not loaded or the controller set nothing up");
    return;
  }
  qp_layer::QpSequenceTimes t;
  for (auto _ : bench)
    qp_layer::timeQpSequence(ticks, kRuns, &t);
  double total = 0.0;
  for (double us : t.wall_us)
    total += us;
  const double solves = static_cast<double>(t.wall_us.size());
  bench.counters["median_us"] = perf_support::percentile(t.wall_us, 50.0);
  bench.counters["p99_us"] = perf_support::percentile(t.wall_us, 99.0);
  bench.counters["cpu_median_us"] = perf_support::percentile(t.cpu_us, 50.0);
  bench.counters["iters"] = static_cast<double>(t.iterations) / solves;
  bench.counters["us_per_iter"] = total / static_cast<double>(t.iterations);
  bench.counters["setup_us"] = t.setup_us / kRuns;
  bench.counters["solved"] = static_cast<double>(t.solved) / kRuns;
  bench.counters["inaccurate"] = static_cast<double>(t.inaccurate) / kRuns;
  bench.counters["max_iter"] = static_cast<double>(t.max_iter) / kRuns;
  bench.counters["infeasible"] = static_cast<double>(t.infeasible) / kRuns;
  bench.counters["other"] = static_cast<double>(t.other + t.no_solution_record) / kRuns;
  bench.counters["non_finite_solved"] = static_cast<double>(t.non_finite_solved);
  bench.counters["runs_identical"] = t.runs_identical ? 1.0 : 0.0;
  bench.counters["recorded_median_us"] = kRecorded.median_us;
  bench.counters["recorded_us_per_iter"] = kRecorded.us_per_iter;
  bench.counters["median_to_recorded"] = perf_support::percentile(t.wall_us, 50.0) / kRecorded.median_us;
}
}  // namespace

BENCHMARK(BM_qp_mpc)->Name("BM_qp_mpc_200x240/v2_2000_ticks")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
