// The production queries against the reference ones: the same nearest_t_
// and nearest_error_ bit for bit, arc lengths within 1e-9, look-ahead
// parameters within the bisection tolerance, on several tracks.
#include "planner_test_support.h"

#include <planner_core_testing/self_check_report.h>

#include <random>

namespace PathPlanner
{
using namespace test_support;

namespace
{
struct NamedTrack
{
  const char* name;
  std::vector<geometry_msgs::Point> waypoints;
};

std::vector<geometry_msgs::Point> labTrack()
{
  // The track is read through a planner so that the tests use the way-points as loadPath leaves
  // them. Its console output is captured and dropped. A failed load is recorded as a test failure,
  // but the function still returns.
  Planner planner;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(planner.loadPath(VEHICLE_WORK_TRACKS_DIR "/test_c.txt", 1.0));
  testing::internal::GetCapturedStdout();
  return planner.waypoints_;
}

std::vector<NamedTrack> tracks()
{
  // The six coincident points form a track without length, the degenerate case for both the
  // distance and the arc-length queries.
  return {{"straight", sample_tracks::straightLine(4)},
          {"wavy loop 200", sample_tracks::wavyLoop(200, 20.0)},
          {"random walk 200", sample_tracks::randomWalk(200, 42)},
          {"coincident points", std::vector<geometry_msgs::Point>(6, sample_tracks::point(1, -2))},
          {"lab track", labTrack()}};
}

// Queries around the track's bounding box and beyond, points on the spline
// and on the grid itself (exact distance 0), and the first way-point.
std::vector<std::pair<double, double>> queriesFor(const Planner& p, int count, unsigned seed)
{
  double min_x = 1e300, max_x = -1e300, min_y = 1e300, max_y = -1e300;
  for (const auto& w : p.waypoints_)
  {
    min_x = std::min(min_x, w.x), max_x = std::max(max_x, w.x);
    min_y = std::min(min_y, w.y), max_y = std::max(max_y, w.y);
  }
  // The lower limit of 1.0 keeps the sampling box open when all way-points coincide: for points at
  // (1, -2) the margin is 0.3 and x runs from 0.7 to 1.3.
  const double margin = 0.3 * std::max(1.0, std::max(max_x - min_x, max_y - min_y));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(min_x - margin, max_x + margin), uy(min_y - margin, max_y + margin),
      ut(0.0, p.spline_max_t_), unit(0.0, 1.0);
  const std::vector<double> steps = tableSteps(p.spline_max_t_);
  std::vector<std::pair<double, double>> q;
  for (int i = 0; i < count; ++i)
  {
    // The four kinds take turns, so each gets a quarter of the count. The points near the spline
    // are shifted by at most 0.005 in x and y, those near the first way-point by at most 0.025.
    switch (i % 4)
    {
      case 0:
        q.emplace_back(ux(rng), uy(rng));
        break;
      case 1:
      {
        const double t = ut(rng);
        q.emplace_back(p.spline_x_(t) + 0.01 * (unit(rng) - 0.5), p.spline_y_(t) + 0.01 * (unit(rng) - 0.5));
        break;
      }
      case 2:
        if (!steps.empty())
        {
          // The remainder guards the index in case rounding makes the product equal to the table
          // size, which would read past the end.
          const double s = steps[static_cast<std::size_t>(unit(rng) * steps.size()) % steps.size()];
          q.emplace_back(p.spline_x_(s), p.spline_y_(s));
        }
        break;
      default:
        q.emplace_back(p.waypoints_[0].x + 0.05 * (unit(rng) - 0.5), p.waypoints_[0].y + 0.05 * (unit(rng) - 0.5));
    }
  }
  // Two extreme queries close the list: one that is not a number, and one so far away that its
  // squared distance overflows to infinity. Both methods must treat them alike.
  q.emplace_back(NAN, 0.0);
  q.emplace_back(1e300, -1e300);
  return q;
}
}  // namespace

TEST(VehicleFastQueries, NearestPointEqualsTheReferenceScanExactly)
{
  for (const NamedTrack& track : tracks())
  {
    SCOPED_TRACE(track.name);
    Planner fast = plannerThrough(track.waypoints, QueryMethod::Fast);
    // Two planners are needed because a query leaves its result in nearest_t_ and nearest_error_.
    // Both get the same queries in the same order, so any state carried between calls stays
    // comparable.
    Planner literal = plannerThrough(track.waypoints, QueryMethod::Literal);
    int mismatches = 0;
    for (const auto& q : queriesFor(fast, 1200, 17))
    {
      const double tf = fast.nearestPointOnSpline(q.first, q.second, 1e-8);
      const double tl = literal.nearestPointOnSpline(q.first, q.second, 1e-8);
      const bool same = sameDouble(tf, tl) && sameDouble(fast.nearest_t_, literal.nearest_t_) &&
                        sameDouble(fast.nearest_error_, literal.nearest_error_);
      // The counter rises for each mismatch, but only the first five are printed. The check after
      // the loop reports the total.
      if (!same && ++mismatches <= 5)
        ADD_FAILURE() << "query (" << q.first << ", " << q.second << "): fast t " << tf << " error "
                      << fast.nearest_error_ << ", reference t " << tl << " error " << literal.nearest_error_;
    }
    EXPECT_EQ(0, mismatches);
  }
}

TEST(VehicleFastQueries, ArcLengthWithin1e9AndLookAheadWithinTheTolerance)
{
  for (const NamedTrack& track : tracks())
  {
    SCOPED_TRACE(track.name);
    Planner fast = plannerThrough(track.waypoints, QueryMethod::Fast);
    Planner literal = plannerThrough(track.waypoints, QueryMethod::Literal);
    const double max_t = fast.spline_max_t_;
    const double total = literal.lengthOfSpline(0, max_t);
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst_length = 0.0, worst_t = 0.0;
    for (int i = 0; i < 500; ++i)
    {
      double a = unit(rng) * max_t, b = unit(rng) * max_t;
      // The arc length is asked for from the smaller to the larger parameter, so the ends are put
      // in order first.
      if (a > b)
        std::swap(a, b);
      worst_length = std::max(worst_length, std::abs(fast.lengthOfSpline(a, b) - literal.lengthOfSpline(a, b)));
      // Up to 1.3 laps ahead: with and without the wrap.
      const double d = 1.3 * unit(rng) * total;
      worst_t = std::max(
          worst_t, std::abs(fast.pointWithFixedDistance(a, d, 1e-8) - literal.pointWithFixedDistance(a, d, 1e-8)));
    }
    EXPECT_LT(worst_length, 1e-9);
    // Each method may be off by its own bisection tolerance of 1e-8, so two correct answers can
    // lie up to 2e-8 apart.
    EXPECT_LE(worst_t, 2e-8);
  }
}

TEST(VehicleFastQueries, GetPathMatchesTheReferenceQueries)
{
  const auto waypoints = sample_tracks::wavyLoop(200, 20.0);
  Planner fast = plannerThrough(waypoints, QueryMethod::Fast);
  Planner literal = plannerThrough(waypoints, QueryMethod::Literal);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> ut(0.0, fast.spline_max_t_);
  for (int i = 0; i < 30; ++i)
  {
    const double t = ut(rng);
    // The car is placed beside the track, about 0.22 from a spline point, so the nearest-point
    // search has a real distance to find.
    const PoseStamped car{fast.spline_x_(t) + 0.2, fast.spline_y_(t) - 0.1, 0, 0, 0};
    std::vector<PoseStamped> a, b;
    fast.getPath(car, 0.05, 2, 0.1, 5000, 0.2, 10, &a);
    literal.getPath(car, 0.05, 2, 0.1, 5000, 0.2, 10, &b);
    // The loop below indexes both paths with one counter, so differing lengths must end the test
    // here.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(literal.nearest_t_, fast.nearest_t_);
    EXPECT_EQ(literal.nearest_error_, fast.nearest_error_);
    for (std::size_t j = 0; j < a.size(); ++j)
    {
      EXPECT_NEAR(b[j].x, a[j].x, 1e-6);
      EXPECT_NEAR(b[j].y, a[j].y, 1e-6);
      EXPECT_NEAR(b[j].yaw, a[j].yaw, 1e-6);
      EXPECT_NEAR(literal.path_t_[j], fast.path_t_[j], 1e-7);
    }
  }
}

TEST(VehicleSelfChecks, PassOnTheLabTrackWithTheFourLines)
{
  Planner planner;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(planner.loadPath(VEHICLE_WORK_TRACKS_DIR "/test_c.txt", 1.0));
  testing::internal::GetCapturedStdout();
  // The capture must start before runTests(), since the report is parsed from what it writes to
  // stderr.
  testing::internal::CaptureStderr();
  planner.runTests();
  const std::string err = testing::internal::GetCapturedStderr();
  const SelfCheckReport report = readSelfCheckReport(err);
  ASSERT_TRUE(report.complete) << err;
  EXPECT_GE(report.length_msec_per_call, 0.0);
  EXPECT_GT(report.point_max_error, 0.0);  // the 0.01 scan step shows
  EXPECT_LT(report.point_max_error, 0.1);
  EXPECT_LT(report.distance_max_error, 1e-6);
}

TEST(VehicleSelfChecks, CoincidentPointsEndTheProgramWithAFailure)
{
  Planner planner = plannerThrough(std::vector<geometry_msgs::Point>(4, sample_tracks::point(3, 3)));
  // The program exit happens in a child process, so the test run goes on. With four equal points
  // the arc length cannot grow, and stderr must name the condition that failed.
  EXPECT_EXIT(planner.runTests(), testing::ExitedWithCode(EXIT_FAILURE), "len > last_len");
}
}  // namespace PathPlanner
