// The car_model planner build on a 200-knot track: exact nearest point (every
// piece solved, or the pieces whose box could hold it), arc length,
// look-ahead and getPath, reference against production queries; the nearest
// point and getPath again on 100 000 knots, where the production search
// costs about what it costs on 200.
#include <controller_mpc/path_planner.h>

#include <planner_core_testing/planner_perf_workloads.h>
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
  perf::registerPair<Planner>("BM_nearestPointOnSpline_quintic_200knots", perf::nearestPoint<Planner>, makePlanner);
  perf::registerPair<Planner>("BM_lengthOfSpline_200knots", perf::arcLength<Planner>, makePlanner);
  perf::registerPair<Planner>("BM_pointWithFixedDistance_200knots", perf::lookAhead<Planner>, makePlanner);
  perf::registerPair<Planner>("BM_getPath_n10_200knots", perf::getPath<Planner>, makePlanner);
  perf::registerPair<Planner>("BM_nearestPointOnSpline_quintic_100000knots", perf::nearestPoint<Planner>,
                              makeLongPlanner);
  perf::registerPair<Planner>("BM_getPath_n10_100000knots", perf::getPath<Planner>, makeLongPlanner);
  return perf::runBenchmarks(argc, argv);
}
