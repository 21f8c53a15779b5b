// The vehicle_work planner build on a 200-knot track: nearest-point scan,
// arc length, look-ahead and getPath, reference against production queries.
#include <vehicle_work/path_planner.h>

#include <perf_support/silenced_output.h>
#include <planner_core_testing/planner_perf_workloads.h>
#include <planner_core_testing/sample_tracks.h>

using namespace PathPlanner;

namespace
{
Planner makePlanner(QueryMethod method)
{
  perf::enterScratchFolder();
  Planner planner;
  planner.query_method_ = method;
  planner.waypoints_ = sample_tracks::wavyLoop(200, 20.0);
  perf_support::SilencedOutput quiet(
      perf_support::SilencedOutput::Streams::kStdoutAndStderr);  // "here right" would spoil the JSON output
  planner.computeSplineWithPoints();
  return planner;
}
}  // namespace

int main(int argc, char** argv)
{
  perf::registerPair<Planner>("BM_nearestPointOnSpline_200knots", perf::nearestPoint<Planner>, makePlanner);
  perf::registerPair<Planner>("BM_lengthOfSpline_200knots", perf::arcLength<Planner>, makePlanner);
  perf::registerPair<Planner>("BM_pointWithFixedDistance_200knots", perf::lookAhead<Planner>, makePlanner);
  perf::registerPair<Planner>("BM_getPath_n10_200knots", perf::getPath<Planner>, makePlanner);
  return perf::runBenchmarks(argc, argv);
}
