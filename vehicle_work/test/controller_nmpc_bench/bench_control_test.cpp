/*
 * Checks the arithmetic around the bench controller with plain numbers: velocity from two
 * positions, the speed floor, the wrapped heading error, the guard on the steering answer and the
 * curvature of a received path. Each function is called directly and no state is carried between
 * cases. Much of the weight lies on limits: intervals too short to divide by, headings several
 * turns apart, answers just past the steering limit and paths too short to have a curvature.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "bench_control.h"

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(BenchVelocity, DifferencesOverTheTickTime)
{
  // Arguments are the interval, the present position and then the previous one: (1.02 - 1.0) /
  // 0.02 = 1 m/s.
  const BenchNmpc::Velocity moved = BenchNmpc::velocityFromPositions(0.02, 1.02, 3.0, 1.0, 3.0);
  EXPECT_NEAR(moved.v_x, 1.0, 1e-12);
  EXPECT_EQ(moved.v_y, 0.0);
  // Track-frame differences: a car driving along -y gives v_y < 0, v_x = 0.
  const BenchNmpc::Velocity south = BenchNmpc::velocityFromPositions(0.05, 2.0, 0.95, 2.0, 1.0);
  EXPECT_EQ(south.v_x, 0.0);
  EXPECT_NEAR(south.v_y, -1.0, 1e-12);
  // No estimate over an interval of 1e-6 s or less.
  const BenchNmpc::Velocity same_time = BenchNmpc::velocityFromPositions(1e-6, 5.0, 5.0, 0.0, 0.0);
  EXPECT_EQ(same_time.v_x, 0.0);
  EXPECT_EQ(same_time.v_y, 0.0);
}

TEST(BenchVelocity, SpeedFloor)
{
  EXPECT_EQ(BenchNmpc::floorSpeed(0.0), 0.01);
  // A slight reverse speed becomes +0.01, yet -1.0 below keeps its value, so the floor is not a
  // plain maximum.
  EXPECT_EQ(BenchNmpc::floorSpeed(-0.009), 0.01);
  EXPECT_EQ(BenchNmpc::floorSpeed(0.01), 0.01);
  EXPECT_EQ(BenchNmpc::floorSpeed(0.5), 0.5);
  EXPECT_EQ(BenchNmpc::floorSpeed(-1.0), -1.0);
}

TEST(BenchHeadingError, IntoMinusPiToPiForHeadingsOfAnyRange)
{
  const double pi = M_PI;
  struct Case
  {
    double yaw, reference, e_psi;
  } cases[] = {
      {-3.0, 3.0, -6.0 + 2 * pi},  // one turn off: the path's 3 against the car's -3
      {3.0, -3.0, 6.0 - 2 * pi},
      {0.4, 0.1, 0.4 - 0.1},
      // The positioning source may count whole turns: the car on the path's
      // heading two turns on is no heading error, nor is one turn back.
      {3.0 + 4 * pi, 3.0, 0.0},
      {-2.5 - 2 * pi, 2.0, -4.5 + 2 * pi},
      {1.0 + 6 * pi, -1.0, 2.0},
  };
  // One added turn is not always enough: -2.5 - 2 pi against 2.0 differs by -10.78, and it takes
  // two turns to reach 1.78.
  for (const Case& c : cases)
  {
    const double got = BenchNmpc::headingError(c.yaw, c.reference);
    EXPECT_NEAR(got, c.e_psi, 1e-9) << c.yaw << " against " << c.reference;
    EXPECT_LE(std::fabs(got), pi) << c.yaw << " against " << c.reference;
  }
  EXPECT_TRUE(std::isnan(BenchNmpc::headingError(kNaN, 0.0)));
}

TEST(BenchSteerGuard, ReplacesJumpsAndNonFiniteAnswers)
{
  // A jump is judged by the size of the answer, not by its change: 0.5 after 0.1 is kept, while
  // -0.6 after -0.2, also 0.4 away, is replaced. The limit is pi/6 itself, which still passes;
  // 0.52359878 lies about 4e-9 above it and does not. A non-finite answer sets its own flag and
  // leaves jump false.
  struct Case
  {
    double answer, last, steer;
    bool non_finite, jump;
  } cases[] = {
      {0.5, 0.1, 0.5, false, false},       {0.6, 0.1, 0.1, false, true},
      {-0.6, -0.2, -0.2, false, true},     {0.5235987755982988, 0.0, 0.5235987755982988, false, false},
      {0.52359878, 0.3, 0.3, false, true}, {kNaN, 0.25, 0.25, true, false},
      {kInf, -0.1, -0.1, true, false},     {-kInf, 0.0, 0.0, true, false},
  };
  for (const Case& c : cases)
  {
    const BenchNmpc::SteerChoice got = BenchNmpc::guardSteer(c.answer, c.last);
    // Compared exactly, since the guard hands on one of its two inputs unaltered.
    EXPECT_EQ(got.steer, c.steer) << c.answer;
    EXPECT_EQ(got.non_finite, c.non_finite) << c.answer;
    EXPECT_EQ(got.jump, c.jump) << c.answer;
  }
}

// Here step is an angle in radians, so neighbouring poses lie about radius * step apart, 0.04 for
// the circles below. A right turn mirrors y and the sign of the heading, while x stays the same.
std::vector<PathPlanner::PoseStamped> circle(double radius, double step, int n, bool left)
{
  std::vector<PathPlanner::PoseStamped> out;
  for (int i = 0; i < n; ++i)
  {
    const double a = (left ? 1.0 : -1.0) * step * i;
    // Starts heading +x with the centre to the left (or right).
    const double cy = left ? radius : -radius;
    out.push_back(PathPlanner::PoseStamped{radius * std::sin(std::fabs(a)), cy - cy * std::cos(a), a, 1.0, 0.05 * i});
  }
  return out;
}

TEST(BenchPathCurvature, FromTheReceivedGeometry)
{
  const std::vector<double> left = BenchNmpc::pathCurvature(circle(2.0, 0.02, 9, true));
  const std::vector<double> right = BenchNmpc::pathCurvature(circle(2.0, 0.02, 9, false));
  ASSERT_EQ(left.size(), 9u);
  ASSERT_EQ(right.size(), 9u);
  for (std::size_t i = 0; i < left.size(); ++i)
  {
    // Curvature is one over the radius, 1 / 2.0 = 0.5, positive for a left turn.
    EXPECT_NEAR(left[i], 0.5, 0.02) << i;
    EXPECT_NEAR(right[i], -0.5, 0.02) << i;
  }
  // The end poses lack a neighbour on one side and take the value of the nearest inner pose, index
  // 1 or 7 of nine.
  EXPECT_EQ(left.front(), left[1]);
  EXPECT_EQ(left.back(), left[7]);

  std::vector<PathPlanner::PoseStamped> straight;
  for (int i = 0; i < 5; ++i)
    straight.push_back(PathPlanner::PoseStamped{0.3 * i, 0.1 * i, 0.32, 1.0, 0.05 * i});
  for (double k : BenchNmpc::pathCurvature(straight))
    EXPECT_NEAR(k, 0.0, 1e-9);

  // Too short for an inner pose: straight, one entry per pose.
  EXPECT_EQ(BenchNmpc::pathCurvature({straight[0], straight[1]}), (std::vector<double>{0.0, 0.0}));
  // The result keeps the length of the path, down to an empty one.
  EXPECT_EQ(BenchNmpc::pathCurvature({straight[0]}), (std::vector<double>{0.0}));
  EXPECT_TRUE(BenchNmpc::pathCurvature({}).empty());
}
}  // namespace
