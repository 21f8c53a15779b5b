// The vehicle_work planner build on a 200-knot track: nearest-point scan,
// arc length, look-ahead and getPath, reference against production queries.
#include <vehicle_work/path_planner.h>

#include <planner_core_testing/planner_bench_workloads.h>
#include <planner_core_testing/sample_tracks.h>
#include <perf_support/silenced_output.h>

using namespace PathPlanner;

namespace
{
Planner makePlanner(QueryMethod method)
{
  bench::enterScratchFolder();
  Planner planner;
  planner.query_method_ = method;
  planner.waypoints_ = sample_tracks::wavyLoop(200, 20.0);
  perf_support::SilencedOutput quiet(perf_support::SilencedOutput::Streams::kStdoutAndStderr);  // "here right" would spoil the JSON output
  planner.computeSplineWithPoints();
  return planner;
}
}  // namespace

int main(int argc, char** argv)
{
  bench::registerPair<Planner>("BM_nearestPointOnSpline_200knots", bench::nearestPoint<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_lengthOfSpline_200knots", bench::arcLength<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_pointWithFixedDistance_200knots", bench::lookAhead<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_getPath_n10_200knots", bench::getPath<Planner>, makePlanner);
  return bench::runBenchmarks(argc, argv);
}
