// Reference trajectories of the vehicle_work build on the straight track
// x(t) = t, y = 0 over [0, 3], where every speed limit is 30.
#include "planner_test_support.h"

namespace PathPlanner
{
using namespace test_support;

namespace
{
// Asks for n poses for a car at (x, y) whose yaw of 0.3 and speed of 1.0 differ from the track's 0
// and 30, so a pose that copied the car's values would fail the checks. The leftover pose exposes
// a call that only appends.
std::vector<PoseStamped> pathFrom(Planner* planner, double x, double y, double dt, int n, double v_min = 0.1,
                                  double k = 5000.0, double brake = 0.2)
{
  std::vector<PoseStamped> path{PoseStamped{9, 9, 9, 9, 9}};  // cleared by the call
  planner->getPath(PoseStamped{x, y, 0.3, 1.0, 0.0}, dt, 2.0, v_min, k, brake, n, &path);
  return path;
}
}  // namespace

class VehicleGetPath : public testing::TestWithParam<QueryMethod>
{
protected:
  Planner line_ = plannerThrough(sample_tracks::straightLine(4), GetParam());
};

TEST_P(VehicleGetPath, StepsBySpeedLimitTimesDtFromTheNearestPoint)
{
  const std::vector<PoseStamped> path = pathFrom(&line_, 0.5, 0, 0.01, 3);
  ASSERT_EQ(3u, path.size());
  // One step is 30 * 0.01 = 0.3 along the track; as x(t) = t, these values serve as both the x and
  // the spline parameter of the poses.
  const double x[] = {0.5, 0.8, 1.1};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_NEAR(x[i], path[i].x, 1e-7) << i;
    EXPECT_NEAR(0.0, path[i].y, 1e-12) << i;
    EXPECT_NEAR(0.0, path[i].yaw, 1e-12) << i;
    EXPECT_EQ(30.0, path[i].v) << i;
    EXPECT_NEAR(0.01 * i, path[i].t, 1e-15) << i;
    EXPECT_NEAR(x[i], line_.path_t_[i], 1e-7) << i;
  }
  EXPECT_EQ(0.0, path[0].t);
  EXPECT_EQ(3u, line_.path_t_.size());
  EXPECT_EQ((std::vector<double>{0, 0, 0}), line_.path_curvature_);
  EXPECT_EQ(line_.nearest_t_, line_.path_t_[0]);
}

TEST_P(VehicleGetPath, AtLeastOnePoseAtTheNearestPoint)
{
  // A count below one still yields the start pose, and path_t_ and path_curvature_ keep the same
  // length as the path.
  for (int n : {1, 0, -3})
  {
    const std::vector<PoseStamped> path = pathFrom(&line_, 0.5, 0, 0.01, n);
    ASSERT_EQ(1u, path.size()) << n;
    EXPECT_NEAR(0.5, path[0].x, 1e-12);
    EXPECT_EQ(0.0, path[0].t);
    EXPECT_EQ(1u, line_.path_t_.size());
    EXPECT_EQ(1u, line_.path_curvature_.size());
  }
}

TEST_P(VehicleGetPath, WrapsToTheStartPastTheEnd)
{
  pathFrom(&line_, 2.9, 0, 0.01, 3);
  ASSERT_EQ(3u, line_.path_t_.size());
  EXPECT_NEAR(2.9, line_.path_t_[0], 1e-9);
  // 2.9 + 0.3 passes the end at 3 by 0.2, which is counted from the start; the next step gives 0.2
  // + 0.3 = 0.5.
  EXPECT_NEAR(0.2, line_.path_t_[1], 1e-7);
  EXPECT_NEAR(0.5, line_.path_t_[2], 1e-7);
}

TEST_P(VehicleGetPath, UnusedArgumentsChangeNothing)
{
  const std::vector<PoseStamped> a = pathFrom(&line_, 0.7, 0.1, 0.02, 6, 0.1, 5000.0, 0.2);
  // Steps of 30 * 0.02 = 0.6 take the six poses past the end (0.7, 1.3, 1.9, 2.5, 0.1, 0.7), so
  // the wrap is compared too.
  const std::vector<PoseStamped> b = pathFrom(&line_, 0.7, 0.1, 0.02, 6, -4.0, 0.0, 99.0);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_EQ(a[i].yaw, b[i].yaw);
    EXPECT_EQ(a[i].v, b[i].v);
    EXPECT_EQ(a[i].t, b[i].t);
  }
}

TEST_P(VehicleGetPath, ACarRightOfTheTrackGetsTheSamePosesAndANegativeError)
{
  const std::vector<PoseStamped> on = pathFrom(&line_, 0.5, 0, 0.01, 4);
  const std::vector<PoseStamped> right = pathFrom(&line_, 0.5, -0.3, 0.01, 4);
  // nearest_error_ holds the result of the latest query, so this check must follow the call for
  // the car on the right.
  EXPECT_NEAR(-0.3, line_.nearest_error_, 1e-9);
  for (std::size_t i = 0; i < on.size(); ++i)
    EXPECT_NEAR(on[i].x, right[i].x, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, VehicleGetPath, testing::Values(QueryMethod::Fast, QueryMethod::Literal));

// The speed limit of each pose paces the next step: on a track that bends,
// consecutive poses lie v_i * dt apart along the track.
TEST(VehicleGetPathOnABend, EachStepIsThePreviousSpeedTimesDt)
{
  Planner planner = plannerThrough(sample_tracks::wavyLoop(60, 6.0));
  std::vector<PoseStamped> path;
  planner.getPath(PoseStamped{6.2, 0.5, 0, 0, 0}, 0.05, 0, 0, 0, 0, 8, &path);
  ASSERT_EQ(8u, path.size());
  for (std::size_t j = 1; j < path.size(); ++j)
  {
    // Measured from the first pose, not the previous one, so small step errors add up and show.
    // This needs path_t_ to rise: the seven steps, each at most 30 * 0.05 = 1.5 long, must not
    // wrap to the start.
    const double along = planner.lengthOfSpline(planner.path_t_[0], planner.path_t_[j]);
    double expected = 0.0;
    // The speed of pose j itself is left out: for j = 2 the distance is (v_0 + v_1) * 0.05.
    for (std::size_t i = 0; i < j; ++i)
      expected += path[i].v * 0.05;
    EXPECT_NEAR(expected, along, 1e-6) << j;
    EXPECT_EQ(tableEntryAt(planner.curvature_, planner.path_t_[j]), planner.path_curvature_[j]);
    EXPECT_EQ(tableEntryAt(planner.speed_limit_, planner.path_t_[j]), path[j].v);
    EXPECT_NEAR(
        std::atan2(planner.spline_y_.derivative(planner.path_t_[j]), planner.spline_x_.derivative(planner.path_t_[j])),
        path[j].yaw, 1e-12);
  }
  EXPECT_LT(path[3].v, 30.0);  // the bends of this loop limit the speed
}
}  // namespace PathPlanner
