// The car_model planner build on a 200-knot track: exact nearest point (every
// piece solved, or the pieces whose box could hold it), arc length,
// look-ahead and getPath, reference against production queries.
#include <controller_mpc/path_planner.h>

#include <planner_core/planner_bench_workloads.h>
#include <planner_core/sample_tracks.h>

using namespace PathPlanner;

namespace
{
Planner makePlanner(QueryMethod method)
{
  Planner planner;
  planner.query_method_ = method;
  planner.waypoints_ = sample_tracks::wavyLoop(200, 20.0);
  planner.computeSplineWithPoints();
  return planner;
}
}  // namespace

int main(int argc, char** argv)
{
  bench::registerPair<Planner>("BM_nearestPointOnSpline_quintic_200knots", bench::nearestPoint<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_lengthOfSpline_200knots", bench::arcLength<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_pointWithFixedDistance_200knots", bench::lookAhead<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_getPath_n10_200knots", bench::getPath<Planner>, makePlanner);
  return bench::runBenchmarks(argc, argv);
}
