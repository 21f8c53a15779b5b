// Arc length, look-ahead and largest curvature over the spline of a
// way-point list: closed forms on simple tracks, and the fast queries
// against the reference sums on a curvy 200-knot track.
#include "planner_core/arc_length.h"
#include "planner_core/look_ahead.h"
#include "planner_core/max_curvature.h"
#include "planner_core_testing/sample_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace PathPlanner
{
namespace
{
struct Track
{
  NaturalCubicSpline x, y;
  double max_t = 0.0;
  ArcLengthTable table;

  explicit Track(const std::vector<geometry_msgs::Point>& waypoints)
  {
    EXPECT_TRUE(buildSplinesFromWaypoints(waypoints, &x, &y, &max_t));
    table.build(x, y);
  }
  SplineQueries queries(QueryMethod method) const { return SplineQueries{x, y, table, method}; }
};

const QueryMethod kMethods[] = {QueryMethod::Literal, QueryMethod::Fast};
}  // namespace

TEST(SplineFromWaypoints, KnotsCountWayPointsAndNothingIsBuiltFromNone)
{
  NaturalCubicSpline x, y;
  double max_t = -1.0;
  EXPECT_FALSE(buildSplinesFromWaypoints({}, &x, &y, &max_t));
  EXPECT_EQ(-1.0, max_t);
  EXPECT_TRUE(x.empty());

  ASSERT_TRUE(buildSplinesFromWaypoints({sample_tracks::point(2, 3)}, &x, &y, &max_t));
  EXPECT_EQ(0.0, max_t);
  EXPECT_EQ(2.0, x(0.7));
  EXPECT_EQ(3.0, y(0.7));

  const Track line(sample_tracks::straightLine(4));
  EXPECT_EQ(3.0, line.max_t);
  EXPECT_NEAR(1.25, line.x(1.25), 1e-12);
  EXPECT_NEAR(0.0, line.y(1.25), 1e-12);
}

TEST(ArcLength, StraightTrackByBothMethods)
{
  const Track line(sample_tracks::straightLine(4));
  struct Case
  {
    double a, b, length;
  };
  // The last knot is 3: nothing beyond it counts, and a start below 0 counts from 0.
  const Case cases[] = {{0, 3, 3},    {0.5, 2.25, 1.75}, {1, 1, 0}, {2.5, 2.5, 0}, {0, 10, 3},
                        {-0.5, 1, 1}, {-7, 1, 1},        {3, 5, 0}, {4, 9, 0}};
  for (QueryMethod method : kMethods)
    for (const Case& c : cases)
      EXPECT_NEAR(c.length, line.queries(method).length(c.a, c.b), 1e-12)
          << c.a << ".." << c.b << (method == QueryMethod::Fast ? " fast" : " literal");
}

TEST(ArcLength, CircleOfRadiusTwoIsCloseToItsCircumference)
{
  std::vector<geometry_msgs::Point> circle;
  for (int i = 0; i <= 80; ++i)
    circle.push_back(sample_tracks::point(2 * std::cos(2 * M_PI * i / 80), 2 * std::sin(2 * M_PI * i / 80)));
  const Track track(circle);
  // The natural ends flatten the first and last pieces a little.
  EXPECT_NEAR(4 * M_PI, track.queries(QueryMethod::Fast).length(0, track.max_t), 2e-3);
  EXPECT_NEAR(M_PI, track.queries(QueryMethod::Fast).length(20, 40), 1e-4);
}

TEST(ArcLength, NaNAndEmptySplines)
{
  const Track line(sample_tracks::straightLine(4));
  const Track none(std::vector<geometry_msgs::Point>{sample_tracks::point(1, 1)});
  for (QueryMethod method : kMethods)
  {
    EXPECT_TRUE(std::isnan(line.queries(method).length(NAN, 1)));
    EXPECT_TRUE(std::isnan(line.queries(method).length(0, NAN)));
    EXPECT_EQ(0.0, none.queries(method).length(0, 5));
  }
}

TEST(ArcLength, TableAgreesWithTheReferenceSumWithin1e9OnACurvyTrack)
{
  const Track track(sample_tracks::wavyLoop(200, 20.0));
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, track.max_t + 1.0);
  double worst = 0.0;
  for (int i = 0; i < 5000; ++i)
  {
    double a = u(rng), b = u(rng);
    if (i % 7 == 0)
      a = std::floor(a);  // integer ends take the zero-width part
    if (a > b && std::floor(a) != std::floor(b))
      std::swap(a, b);
    const double literal = track.queries(QueryMethod::Literal).length(a, b);
    const double fast = track.queries(QueryMethod::Fast).length(a, b);
    worst = std::max(worst, std::abs(literal - fast));
  }
  EXPECT_LT(worst, 1e-9);
  EXPECT_GT(track.queries(QueryMethod::Fast).length(0, track.max_t), 100.0);
}

TEST(LookAhead, StraightTrack)
{
  const Track line(sample_tracks::straightLine(4));
  for (QueryMethod method : kMethods)
  {
    const SplineQueries q = line.queries(method);
    EXPECT_NEAR(1.5, pointWithFixedDistanceNoWrap(q, line.max_t, 0.5, 1.0, 1e-8), 1e-8);
    EXPECT_EQ(0.5, pointWithFixedDistanceNoWrap(q, line.max_t, 0.5, 1e-9, 1e-8));
    // Beyond the end: just below the last knot.
    const double beyond = pointWithFixedDistanceNoWrap(q, line.max_t, 2.5, 1.0, 1e-8);
    EXPECT_LT(beyond, 3.0);
    EXPECT_GT(beyond, 3.0 - 1e-8);
    // No tolerance the bisection could not meet makes it spin.
    EXPECT_NEAR(1.5, pointWithFixedDistanceNoWrap(q, line.max_t, 0.5, 1.0, 0.0), 1e-12);
    EXPECT_NEAR(1.5, pointWithFixedDistanceNoWrap(q, line.max_t, 0.5, 1.0, -1.0), 1e-12);
    EXPECT_TRUE(std::isnan(pointWithFixedDistanceNoWrap(q, line.max_t, NAN, 1.0, 1e-8)));
  }
}

TEST(LookAhead, FastAgreesWithTheReferenceWithinTheBisectionTolerance)
{
  const Track track(sample_tracks::wavyLoop(200, 20.0));
  const SplineQueries literal = track.queries(QueryMethod::Literal);
  const SplineQueries fast = track.queries(QueryMethod::Fast);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int differing = 0;
  for (int i = 0; i < 400; ++i)
  {
    const double t = u(rng) * track.max_t;
    const double d = u(rng) * 1.1 * literal.length(t, track.max_t);
    const double a = pointWithFixedDistanceNoWrap(literal, track.max_t, t, d, 1e-8);
    const double b = pointWithFixedDistanceNoWrap(fast, track.max_t, t, d, 1e-8);
    EXPECT_NEAR(a, b, 2e-8) << t << " " << d;
    differing += (a != b);
    // The answer's arc length is the asked one, or the rest of the track.
    const double rest = literal.length(t, track.max_t);
    EXPECT_NEAR(std::min(d, rest), literal.length(t, a), 1e-6);
  }
  EXPECT_LT(differing, 40);  // a flipped step near its boundary is rare
}

// A repeated last point (as the vehicle_work build appends) makes a last
// piece that runs out and back with a speed that nearly vanishes: its
// look-ahead steps are computed, not located by Newton steps.
TEST(LookAhead, PieceIntoARepeatedLastPointIsComputedAndStillAgrees)
{
  std::vector<geometry_msgs::Point> points = sample_tracks::wavyLoop(30, 5.0);
  points.push_back(points.back());
  const Track track(points);
  const int last = track.table.lastPiece();
  EXPECT_FALSE(track.table.steadySpeed(last));
  int steady = 0;
  for (int i = 0; i < last; ++i)
    steady += track.table.steadySpeed(i);
  EXPECT_EQ(last, steady);
  const SplineQueries literal = track.queries(QueryMethod::Literal);
  const SplineQueries fast = track.queries(QueryMethod::Fast);
  const double into_last = literal.length(last - 0.5, last + 0.9);
  for (double fraction = 0.05; fraction < 1.2; fraction += 0.05)
  {
    const double a = pointWithFixedDistanceNoWrap(literal, track.max_t, last - 0.5, fraction * into_last, 1e-8);
    const double b = pointWithFixedDistanceNoWrap(fast, track.max_t, last - 0.5, fraction * into_last, 1e-8);
    EXPECT_NEAR(a, b, 2e-8) << fraction;
  }
}

// Way-points (0,0), (1,1), (2,4): x = t, and y through 0, 1, 4 gives on piece 0
// y = 0.5 t + 0.5 t^3, y'' = 3t, and on piece 1 y'' = 6 - 3t.
TEST(MaxCurvature, ClosedFormOnThreeKnotsAndZeroOnAStraightTrack)
{
  const Track bend({sample_tracks::point(0, 0), sample_tracks::point(1, 1), sample_tracks::point(2, 4)});
  EXPECT_NEAR(9.0, maxCurvature(bend.x, bend.y, 0, 2, 1e-12), 1e-9);
  EXPECT_NEAR(2.25, maxCurvature(bend.x, bend.y, 1.5, 2, 1e-12), 1e-9);
  EXPECT_NEAR(0.25 * 9.0, maxCurvature(bend.x, bend.y, 0.2, 0.5, 1e-12), 1e-9);
  EXPECT_TRUE(std::isnan(maxCurvature(bend.x, bend.y, NAN, 2, 1e-12)));
  const Track line(sample_tracks::straightLine(4));
  EXPECT_NEAR(0.0, maxCurvature(line.x, line.y, 0, 3, 1e-12), 1e-20);
}
}  // namespace PathPlanner
