// The car_model planner build on a 200-knot track: exact nearest point (every
// piece solved, or the pieces whose box could hold it), arc length,
// look-ahead and getPath, reference against production queries; the nearest
// point and getPath again on 100 000 knots, where the production search
// costs about what it costs on 200.
#include <controller_mpc/path_planner.h>

#include <planner_core_testing/planner_bench_workloads.h>
#include <planner_core_testing/sample_tracks.h>

using namespace PathPlanner;

namespace
{
Planner makeLoop(QueryMethod method, int knots, double radius)
{
  Planner planner;
  planner.query_method_ = method;
  planner.waypoints_ = sample_tracks::wavyLoop(knots, radius);
  planner.computeSplineWithPoints();
  return planner;
}
Planner makePlanner(QueryMethod method)
{
  return makeLoop(method, 200, 20.0);
}
Planner makeLongPlanner(QueryMethod method)
{
  return makeLoop(method, 100000, 2000.0);
}
}  // namespace

int main(int argc, char** argv)
{
  bench::registerPair<Planner>("BM_nearestPointOnSpline_quintic_200knots", bench::nearestPoint<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_lengthOfSpline_200knots", bench::arcLength<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_pointWithFixedDistance_200knots", bench::lookAhead<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_getPath_n10_200knots", bench::getPath<Planner>, makePlanner);
  bench::registerPair<Planner>("BM_nearestPointOnSpline_quintic_100000knots", bench::nearestPoint<Planner>,
                               makeLongPlanner);
  bench::registerPair<Planner>("BM_getPath_n10_100000knots", bench::getPath<Planner>, makeLongPlanner);
  return bench::runBenchmarks(argc, argv);
}
