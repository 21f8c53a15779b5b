// Queries and reference trajectories of the car_model build.
#include <controller_mpc/path_planner.h>

#include <gtest/gtest.h>

#include <planner_core_testing/sample_tracks.h>
#include <planner_core_testing/self_check_report.h>

#include <cmath>
#include <random>

namespace PathPlanner
{
namespace
{
Planner plannerThrough(const std::vector<geometry_msgs::Point>& waypoints, QueryMethod method = QueryMethod::Fast)
{
  Planner planner;
  planner.query_method_ = method;
  planner.waypoints_ = waypoints;
  planner.computeSplineWithPoints();
  return planner;
}

Planner selfCheckTrack()
{
  Planner planner;
  EXPECT_TRUE(planner.loadPath(CAR_MODEL_TRACKS_DIR "/racetrack01.txt", 0.0025));
  return planner;
}
}  // namespace

class CarQueries : public testing::TestWithParam<QueryMethod>
{
protected:
  Planner line_ = plannerThrough(sample_tracks::straightLine(4), GetParam());  // x(t) = t, y = 0 on [0, 3]
};

TEST_P(CarQueries, ArcLengthAndLookAheadWithoutAWrap)
{
  EXPECT_NEAR(3.0, line_.lengthOfSpline(0, 3), 1e-12);
  EXPECT_NEAR(1.75, line_.lengthOfSpline(0.5, 2.25), 1e-12);
  EXPECT_EQ(0.0, line_.lengthOfSpline(1, 1));
  EXPECT_NEAR(1.5, line_.pointWithFixedDistance(0.5, 1, 1e-8), 1e-8);
  EXPECT_EQ(0.5, line_.pointWithFixedDistance(0.5, 1e-9, 1e-8));
  const double beyond = line_.pointWithFixedDistance(2.5, 1, 1e-8);
  EXPECT_LT(beyond, 3.0);
  EXPECT_GT(beyond, 3.0 - 1e-8);
  EXPECT_NEAR(0.0, line_.maxCurvature(0, 3, 1e-12), 1e-20);
}

TEST_P(CarQueries, NearestPointIsExact)
{
  EXPECT_NEAR(1.234, line_.nearestPointOnSpline(1.234, 0.5, 1e-8), 2e-8);
  EXPECT_NEAR(1.234, line_.nearestPointOnSpline(1.234, -0.5, 1e-8), 2e-8);
  // Behind the start the start knot is nearest, beyond the end the end.
  EXPECT_EQ(0.0, line_.nearestPointOnSpline(-1, 0, 1e-8));
  EXPECT_EQ(3.0, line_.nearestPointOnSpline(4, 0.5, 1e-8));
  // On a knot, as near from either piece.
  EXPECT_NEAR(2.0, line_.nearestPointOnSpline(2, 0.2, 1e-8), 2e-8);
}

TEST_P(CarQueries, GetPathAtConstantSpeedStartsOneStepAhead)
{
  std::vector<PoseStamped> path{PoseStamped{9, 9, 9, 9, 9}};
  line_.getPath(PoseStamped{0.5, 0, 1.0, 3.0, 0}, 0.1, 2.0, 0.1, 5000, 0.25, 3, &path);
  ASSERT_EQ(3u, path.size());
  for (int j = 0; j < 3; ++j)
  {
    EXPECT_NEAR(0.7 + 0.2 * j, path[j].x, 1e-7) << j;
    EXPECT_NEAR(0.0, path[j].y, 1e-12);
    EXPECT_NEAR(0.0, path[j].yaw, 1e-12);
    EXPECT_EQ(2.0, path[j].v);
    EXPECT_NEAR(0.1 * (j + 1), path[j].t, 1e-15);
  }
  std::vector<PoseStamped> other;
  line_.getPath(PoseStamped{0.5, 0, 1.0, 3.0, 0}, 0.1, 2.0, -7, 0, 99, 3, &other);
  for (int j = 0; j < 3; ++j)
  {
    EXPECT_EQ(path[j].x, other[j].x);
    EXPECT_EQ(path[j].t, other[j].t);
  }
  line_.getPath(PoseStamped{0.5, 0, 0, 0, 0}, 0.1, 2.0, 0, 0, 0, 0, &path);
  EXPECT_TRUE(path.empty());
  // Past the end the poses pile up just below it.
  line_.getPath(PoseStamped{2.5, 0, 0, 0, 0}, 0.5, 2.0, 0, 0, 0, 3, &path);
  ASSERT_EQ(3u, path.size());
  EXPECT_NEAR(3.0, path[2].x, 1e-7);
  EXPECT_NEAR(3.0, path[1].x, 1e-7);
  // dt = 0 (how the simulator node asks for the nearest point): the nearest point itself.
  line_.getPath(PoseStamped{1.25, 0.3, 0, 0, 0}, 0.0, 0.0, 0, 0, 1.0, 1, &path);
  ASSERT_EQ(1u, path.size());
  EXPECT_NEAR(1.25, path[0].x, 2e-8);
  EXPECT_EQ(0.0, path[0].t);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, CarQueries, testing::Values(QueryMethod::Fast, QueryMethod::Literal));

// Points on the spline at t*: the result lies within ~1e-8 of t* wherever
// the piece of t* rises in the quintic from its start to its end, which
// holds away from the knots; next to a knot the neighbouring piece's end
// may be the best candidate. The quintic is formed from the pieces'
// coefficients in the global parameter, whose size grows like t^3: at t ~ 50
// its roots keep about 1e-6 of accuracy
// (2e-5 m of distance on this track).
TEST(CarNearestPoint, RecoversPointsOnTheSelfCheckTrack)
{
  const Planner planner = selfCheckTrack();
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> ut(0.0, planner.spline_max_t_);
  double worst_inside = 0.0, worst = 0.0;
  for (int i = 0; i < 2000; ++i)
  {
    const double t = ut(rng);
    const double x = planner.spline_x_(t), y = planner.spline_y_(t);
    const double found = planner.nearestPointOnSpline(x, y, 1e-8);
    const double error = std::hypot(x - planner.spline_x_(found), y - planner.spline_y_(found));
    worst = std::max(worst, error);
    const double offset = t - std::floor(t);
    if (offset > 0.05 && offset < 0.95)
    {
      worst_inside = std::max(worst_inside, error);
      EXPECT_NEAR(t, found, 1e-5);
    }
  }
  EXPECT_LT(worst_inside, 2e-5);
  EXPECT_LT(worst, 1e-3);
}

// The pruned search solves fewer pieces but must pick the very same
// candidate as the search over every piece.
TEST(CarFastQueries, NearestPointEqualsTheFullSearchExactly)
{
  const std::vector<std::vector<geometry_msgs::Point>> tracks{
      selfCheckTrack().waypoints_,        sample_tracks::randomWalk(200, 8),
      sample_tracks::wavyLoop(200, 20.0), sample_tracks::randomWalk(520, 5),  // eleven levels of boxes
      sample_tracks::straightLine(4),     std::vector<geometry_msgs::Point>(5, sample_tracks::point(2, 2))};
  for (std::size_t k = 0; k < tracks.size(); ++k)
  {
    const Planner fast = plannerThrough(tracks[k], QueryMethod::Fast);
    const Planner literal = plannerThrough(tracks[k], QueryMethod::Literal);
    double min_x = 1e300, max_x = -1e300, min_y = 1e300, max_y = -1e300;
    for (const auto& w : tracks[k])
    {
      min_x = std::min(min_x, w.x), max_x = std::max(max_x, w.x);
      min_y = std::min(min_y, w.y), max_y = std::max(max_y, w.y);
    }
    const double margin = 0.3 * std::max(1.0, std::max(max_x - min_x, max_y - min_y));
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> ux(min_x - margin, max_x + margin), uy(min_y - margin, max_y + margin),
        ut(0.0, fast.spline_max_t_), near(-0.3, 0.3);
    int mismatches = 0;
    for (int i = 0; i < 600; ++i)
    {
      double x = ux(rng), y = uy(rng);
      if (i % 2 == 1)  // near the track
      {
        const double t = ut(rng);
        x = fast.spline_x_(t) + near(rng);
        y = fast.spline_y_(t) + near(rng);
      }
      const double a = fast.nearestPointOnSpline(x, y, 1e-8);
      const double b = literal.nearestPointOnSpline(x, y, 1e-8);
      if (a != b && ++mismatches <= 5)
        ADD_FAILURE() << "track " << k << " query (" << x << ", " << y << "): pruned " << a << ", full " << b;
    }
    EXPECT_EQ(0, mismatches) << "track " << k;
    EXPECT_EQ(literal.nearestPointOnSpline(NAN, 0, 1e-8), fast.nearestPointOnSpline(NAN, 0, 1e-8));
  }
}

TEST(CarFastQueries, AgreeWithTheReferenceOnTheSelfCheckTrackAndARandomWalk)
{
  for (const auto& waypoints : {selfCheckTrack().waypoints_, sample_tracks::randomWalk(200, 8)})
  {
    Planner fast = plannerThrough(waypoints, QueryMethod::Fast);
    Planner literal = plannerThrough(waypoints, QueryMethod::Literal);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst_length = 0.0, worst_t = 0.0;
    for (int i = 0; i < 500; ++i)
    {
      double a = unit(rng) * fast.spline_max_t_, b = unit(rng) * fast.spline_max_t_;
      if (a > b)
        std::swap(a, b);
      worst_length = std::max(worst_length, std::abs(fast.lengthOfSpline(a, b) - literal.lengthOfSpline(a, b)));
      const double d = 1.1 * unit(rng) * literal.lengthOfSpline(a, fast.spline_max_t_);
      worst_t = std::max(
          worst_t, std::abs(fast.pointWithFixedDistance(a, d, 1e-8) - literal.pointWithFixedDistance(a, d, 1e-8)));
    }
    EXPECT_LT(worst_length, 1e-9);
    EXPECT_LE(worst_t, 2e-8);
  }
}

TEST(CarSelfChecks, PassOnTheSelfCheckTrackWithTheFourLines)
{
  const Planner planner = selfCheckTrack();
  testing::internal::CaptureStderr();
  planner.runTests();
  const std::string err = testing::internal::GetCapturedStderr();
  const SelfCheckReport report = readSelfCheckReport(err);
  ASSERT_TRUE(report.complete) << err;
  EXPECT_GE(report.length_msec_per_call, 0.0);
  EXPECT_LT(report.point_max_error, 1e-4);  // far below the vehicle_work build's scan step
  EXPECT_LT(report.distance_max_error, 1e-6);
}

TEST(CarSelfChecks, CoincidentPointsEndTheProgramWithAFailure)
{
  const Planner planner = plannerThrough(std::vector<geometry_msgs::Point>(4, sample_tracks::point(3, 3)));
  EXPECT_EXIT(planner.runTests(), testing::ExitedWithCode(EXIT_FAILURE), "len > last_len");
}
}  // namespace PathPlanner

namespace PathPlanner
{
namespace
{
double headingAt(const Planner& p, double t)
{
  return std::atan2(p.spline_y_.derivative(t), p.spline_x_.derivative(t));
}
double curvatureAt(const Planner& p, double t)
{
  const double x1 = p.spline_x_.derivative(t), y1 = p.spline_y_.derivative(t);
  const double x2 = p.spline_x_.secondDerivative(t), y2 = p.spline_y_.secondDerivative(t);
  return (x1 * y2 - y1 * x2) / std::pow(x1 * x1 + y1 * y1, 1.5);
}
}  // namespace

// A track whose last point repeats its first is a loop: same heading and
// curvature on both sides of the join (natural ends would put a corner
// there: 61 degrees on racetrack01), and a reference that runs on across it
// with the same spacing instead of piling up before the end.
TEST(CarClosedTrack, JoinsWithoutACornerAndTheReferenceRunsOnAcrossIt)
{
  std::vector<Planner> loops(2);
  ASSERT_TRUE(loops[0].loadPath(CAR_MODEL_TRACKS_DIR "/racetrack01.txt", 0.0025));
  loops[1].waypoints_ = sample_tracks::wavyLoop(60, 20.0);
  loops[1].computeSplineWithPoints();
  for (const Planner& loop : loops)
  {
    ASSERT_TRUE(loop.closed_track_);
    const double end = loop.spline_max_t_;
    EXPECT_NEAR(headingAt(loop, 0.0), headingAt(loop, end), 1e-12);
    EXPECT_NEAR(curvatureAt(loop, 0.0), curvatureAt(loop, end), 1e-9);
    EXPECT_EQ(loop.waypoints_.front().x, loop.spline_x_(0.0));
    EXPECT_NEAR(loop.waypoints_.back().y, loop.spline_y_(end), 1e-9);  // the global pieces round at t = 56

    // From 0.3 m before the end, 39 poses 0.02 m apart: the last 24 after the join.
    const double t_car = loop.pointWithFixedDistance(0.0, loop.lengthOfSpline(0.0, end) - 0.3, 1e-10);
    std::vector<PoseStamped> path;
    loop.getPath(PoseStamped{loop.spline_x_(t_car), loop.spline_y_(t_car), 0, 0, 0}, 0.01, 2.0, 0, 0, 0, 39, &path);
    ASSERT_EQ(39u, path.size());
    for (std::size_t j = 1; j < path.size(); ++j)
    {
      EXPECT_NEAR(0.02, std::hypot(path[j].x - path[j - 1].x, path[j].y - path[j - 1].y), 1e-4) << j;
      EXPECT_NEAR(0.0, std::remainder(path[j].yaw - path[j - 1].yaw, 2 * M_PI), 0.05) << j;
    }
  }
  // Open tracks and too short ones keep natural ends.
  EXPECT_FALSE(plannerThrough(sample_tracks::straightLine(4)).closed_track_);
  EXPECT_FALSE(isClosedTrack({sample_tracks::point(0, 0), sample_tracks::point(1, 0), sample_tracks::point(0, 0)}));
  EXPECT_FALSE(plannerThrough(sample_tracks::randomWalk(50, 3)).closed_track_);
}
}  // namespace PathPlanner
