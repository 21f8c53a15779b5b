/*
 * Runs the planner's self-checks on a small spline track and reads the report they print. Subject
 * builds splines and an arc-length table, then hands its queries over as callbacks in a
 * SelfCheckSubject. The report goes through a temporary file to readSelfCheckReport, whose fields
 * and lines the tests compare. A wavy loop has to pass, while coincident points or a broken
 * look-ahead have to end the report at the failed check.
 */
#include "planner_core/self_checks.h"
#include "planner_core/arc_length.h"
#include "planner_core/look_ahead.h"
#include "planner_core_testing/sample_tracks.h"
#include "planner_core_testing/self_check_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace PathPlanner
{
namespace
{
// A planner-like subject over a way-point list: fast arc length, a coarse
// scan for the nearest point, and the look-ahead without a wrap.
struct Subject
{
  NaturalCubicSpline x, y;
  double max_t = 0.0;
  ArcLengthTable table;

  explicit Subject(const std::vector<geometry_msgs::Point>& waypoints)
  {
    // Has to come before table.build, which takes the filled splines.
    buildSplinesFromWaypoints(waypoints, &x, &y, &max_t);
    table.build(x, y);
  }

  // The callbacks capture this, so the Subject must outlive the returned value.
  SelfCheckSubject checks() const
  {
    SelfCheckSubject s;
    s.spline_max_t = max_t;
    s.x = [this](double t) { return x(t); };
    s.y = [this](double t) { return y(t); };
    s.length = [this](double a, double b) { return table.length(a, b); };
    // Scans from 0 in steps of 0.01 and ignores the third argument. On a tie the smaller t stays,
    // and a max_t of 0 skips the loop and gives 0.
    s.nearest = [this](double px, double py, double)
    {
      double best_t = 0.0, best_d = 1e300;
      for (double t = 0.0; t < max_t; t += 0.01)
      {
        const double d = std::hypot(px - x(t), py - y(t));
        if (d < best_d)
          best_d = d, best_t = t;
      }
      return best_t;
    };
    s.point_with_distance = [this](double t, double d, double eps) {
      return pointWithFixedDistanceNoWrap(SplineQueries{x, y, table, QueryMethod::Fast}, max_t, t, d, eps);
    };
    return s;
  }
};

std::string runAndCapture(const SelfCheckSubject& subject, bool* passed)
{
  std::FILE* f = std::tmpfile();
  *passed = runSelfChecks(subject, f);
  // A stream just written must be repositioned before it is read; this also goes back to the first
  // line.
  std::rewind(f);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, f))
    text += buffer;
  std::fclose(f);
  return text;
}
}  // namespace

TEST(RandomFloat, StaysInTheHalfOpenUnitInterval)
{
  double lowest = 1.0, highest = 0.0;
  for (int i = 0; i < 100000; ++i)
  {
    const double u = randomFloat();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
  }
  // For an even spread, the chance that 100000 draws all miss the lowest thousandth is about
  // e^-100.
  EXPECT_LT(lowest, 0.001);
  EXPECT_GT(highest, 0.999);
}

TEST(SelfChecks, ASmoothTrackPassesWithTheFourLinesInOrder)
{
  const Subject track(sample_tracks::wavyLoop(12, 5.0));
  bool passed = false;
  const std::string text = runAndCapture(track.checks(), &passed);
  EXPECT_TRUE(passed);
  const SelfCheckReport report = readSelfCheckReport(text);
  ASSERT_TRUE(report.complete) << text;
  EXPECT_GE(report.length_msec_per_call, 0.0);
  EXPECT_LT(report.point_max_error, 0.05);  // the 0.01 scan of this subject
  EXPECT_LT(report.distance_max_error, 1e-6);
}

TEST(SelfChecks, CoincidentPointsFailTheLengthCheckAndStopThere)
{
  // Five equal points give constant splines, so each length is 0 and none can exceed the one
  // before.
  const Subject track(std::vector<geometry_msgs::Point>(5, sample_tracks::point(1, 1)));
  bool passed = true;
  const std::vector<std::string> out = readSelfCheckReport(runAndCapture(track.checks(), &passed)).lines;
  EXPECT_FALSE(passed);
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ("PathPlanner Tests begin.", out[0]);
  EXPECT_EQ("PathPlanner test failed: len > last_len", out[1]);
}

TEST(SelfChecks, AFailedCheckEndsTheProgramWithAFailureStatus)
{
  const Subject track(std::vector<geometry_msgs::Point>(5, sample_tracks::point(1, 1)));
  // EXPECT_EXIT runs the call in a child process and matches the text against its standard error.
  EXPECT_EXIT(runSelfChecksOrExit(track.checks()), ::testing::ExitedWithCode(EXIT_FAILURE),
              "PathPlanner test failed: len > last_len");
}

TEST(SelfChecks, ALookAheadBehindItsStartFailsTheDistanceCheck)
{
  const Subject track(sample_tracks::wavyLoop(12, 5.0));
  SelfCheckSubject s = track.checks();
  // Only the look-ahead is replaced, so the failure shows up as the fourth line.
  s.point_with_distance = [](double t, double, double) { return t - 0.5; };
  bool passed = true;
  const std::vector<std::string> out = readSelfCheckReport(runAndCapture(s, &passed)).lines;
  EXPECT_FALSE(passed);
  ASSERT_EQ(4u, out.size());
  EXPECT_EQ("PathPlanner test failed: t_next >= t", out[3]);
}
}  // namespace PathPlanner
