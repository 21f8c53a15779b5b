// Arc length, nearest point, look-ahead with its wrap and largest curvature
// of the vehicle_work build, with the fast and with the reference queries.
#include "planner_test_support.h"

namespace PathPlanner
{
using namespace test_support;

class VehicleQueries : public testing::TestWithParam<QueryMethod>
{
protected:
  Planner line_ = plannerThrough(sample_tracks::straightLine(4), GetParam());  // x(t) = t, y = 0 on [0, 3]
};

TEST_P(VehicleQueries, ArcLengthOnTheStraightTrack)
{
  EXPECT_NEAR(3.0, line_.lengthOfSpline(0, 3), 1e-12);
  EXPECT_NEAR(1.75, line_.lengthOfSpline(0.5, 2.25), 1e-12);
  EXPECT_EQ(0.0, line_.lengthOfSpline(1, 1));
}

TEST_P(VehicleQueries, NearestPointIsTheScanStepWithTheSignedDistance)
{
  const std::vector<double> steps = tableSteps(3.0);
  const double step_123 = steps[122];  // 0.01 added 123 times
  EXPECT_NEAR(1.23, step_123, 1e-12);
  EXPECT_EQ(step_123, line_.nearestPointOnSpline(1.234, 0.5, 1e-8));
  EXPECT_EQ(step_123, line_.nearest_t_);
  EXPECT_NEAR(std::hypot(1.234 - step_123, 0.5), line_.nearest_error_, 1e-12);
  EXPECT_NEAR(0.500016, line_.nearest_error_, 1e-6);  // left of the direction of travel

  EXPECT_EQ(step_123, line_.nearestPointOnSpline(1.234, -0.5, 1e-8));
  EXPECT_NEAR(-0.500016, line_.nearest_error_, 1e-6);

  // Behind the start: the first way-point, reported as 1e-4.
  EXPECT_EQ(1e-4, line_.nearestPointOnSpline(-1, 0, 1e-8));
  EXPECT_EQ(1.0, line_.nearest_error_);

  // Past the end: the last step below 3.
  EXPECT_EQ(steps.back(), line_.nearestPointOnSpline(5, 0, 1e-8));
}

TEST_P(VehicleQueries, LookAheadAndItsWrapToTheStart)
{
  EXPECT_NEAR(1.5, line_.pointWithFixedDistance(0.5, 1, 1e-8), 1e-8);
  EXPECT_EQ(0.5, line_.pointWithFixedDistance(0.5, 1e-9, 1e-8));
  // 0.5 remain after 2.5; the other 0.5 are counted from the start.
  EXPECT_NEAR(0.5, line_.pointWithFixedDistance(2.5, 1, 1e-8), 1e-8);
  // Exactly the rest of the track does not wrap.
  const double end = line_.pointWithFixedDistance(2.5, line_.lengthOfSpline(2.5, 3), 1e-8);
  EXPECT_GT(end, 3 - 1e-8);
  // Only one wrap: more than a lap ends just below the end.
  const double beyond = line_.pointWithFixedDistance(2.5, 10, 1e-8);
  EXPECT_GT(beyond, 3 - 1e-8);
  EXPECT_LT(beyond, 3.0);
}

TEST_P(VehicleQueries, LargestCurvatureOfAStraightTrackIsZero)
{
  EXPECT_NEAR(0.0, line_.maxCurvature(0, 3, 1e-12), 1e-20);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, VehicleQueries, testing::Values(QueryMethod::Fast, QueryMethod::Literal));

TEST(VehicleQueriesWithoutTrack, AreDefinedAndDoNotCrash)
{
  Planner planner;
  EXPECT_EQ(0.0, planner.nearestPointOnSpline(1, 2, 1e-8));
  EXPECT_TRUE(std::isnan(planner.nearest_error_));
  EXPECT_EQ(0.0, planner.lengthOfSpline(0, 5));
  EXPECT_EQ(0.0, planner.maxCurvature(0, 5, 1e-12));
  std::vector<PoseStamped> path;
  planner.getPath(PoseStamped{1, 2, 0, 0, 0}, 0.1, 1, 0.1, 1, 0.2, 5, &path);
  ASSERT_EQ(5u, path.size());
  EXPECT_TRUE(std::isnan(path[0].x));
  EXPECT_TRUE(std::isnan(path[0].v));
}
}  // namespace PathPlanner
