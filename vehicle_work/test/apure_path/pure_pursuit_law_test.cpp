/*
 * Checks the steering law and the choice of target pose without any node running. Steering answers
 * are compared with a second formulation of the law, or with the limit of pi/6 where the law would
 * exceed it. Target selection is tried on a straight trajectory whose distances can be read off by
 * eye. Tables name each situation, and that name is printed when a case fails.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "pure_pursuit_law.h"

namespace
{
// The law written out independently of the code under test.
double reference(double x, double y, double yaw, double tx, double ty)
{
  // The distance is held at 0.1 or more; at zero distance atan2 would otherwise answer with a
  // right angle for a nonzero sine.
  double ld = std::max(std::sqrt((tx - x) * (tx - x) + (ty - y) * (ty - y)), 0.1);
  // The sine has period 2 pi, so this wrap changes the result by rounding at most.
  const double a = std::remainder(std::atan2(ty - y, tx - x) - yaw, 2 * M_PI);
  return std::atan2(2 * 0.32 * std::sin(a), ld);
}

struct SteerCase
{
  const char* what;
  double x, y, yaw, tx, ty;
  double expected;
};

TEST(PurePursuitSteering, FollowsTheLawAndItsLimits)
{
  // pi/6 as a double. The bound below is checked without tolerance, so a saturated answer may not
  // exceed it even by rounding.
  const double sat = 0.5235987755982988;
  const SteerCase cases[] = {
      {"straight ahead", 0, 0, 0, 1.5, 0, 0.0},
      {"target left", 0, 0, 0, 1.5, 0.3, reference(0, 0, 0, 1.5, 0.3)},
      {"target right", 0, 0, 0, 1.5, -0.3, reference(0, 0, 0, 1.5, -0.3)},
      {"heading off by 0.3", 2, 1, 0.8, 3.3, 1.75, reference(2, 1, 0.8, 3.3, 1.75)},
      // atan2 - yaw = 3 - (-3) = 6: wrapped to 6 - 2 pi.
      {"difference beyond pi", 0, 0, -3.0, std::cos(3.0), std::sin(3.0),
       reference(0, 0, -3.0, std::cos(3.0), std::sin(3.0))},
      // Yaw of many turns (the car's heading is not wrapped by the source).
      {"yaw of ten turns", 0, 0, 20 * M_PI + 0.1, 1, 0, reference(0, 0, 0.1, 1, 0)},
      // Close target: ld = 0.1 and 0.64 sin(a)/0.1 > tan(pi/6): saturated.
      {"close target left", 0, 0, 0, 0.01, 0.02, sat},
      {"close target right", 0, 0, 0, 0.01, -0.02, -sat},
      {"target behind, left", 0, 0, 0, -0.05, 0.05, sat},
  };
  // In the case behind the car a is 135 degrees and the distance 0.07 is raised to 0.1: 0.64 *
  // 0.707 / 0.1 = 4.5, far above tan(pi/6) = 0.58.
  for (const SteerCase& c : cases)
  {
    const double got = PurePursuit::steeringToward(c.x, c.y, c.yaw, c.tx, c.ty);
    EXPECT_NEAR(got, c.expected, 1e-12) << c.what;
    EXPECT_LE(std::fabs(got), sat) << c.what;
  }
  // The unsaturated cases differ from zero where they should.
  EXPECT_GT(PurePursuit::steeringToward(0, 0, 0, 1.5, 0.3), 0.05);
  EXPECT_LT(PurePursuit::steeringToward(0, 0, 0, 1.5, -0.3), -0.05);
}

// The clamps must not hide bad input: std::max and std::min can drop a NaN depending on argument
// order, which would turn it into a plausible steering angle.
TEST(PurePursuitSteering, NonFiniteInputGivesNaN)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(std::isnan(PurePursuit::steeringToward(nan, 0, 0, 1, 0)));
  EXPECT_TRUE(std::isnan(PurePursuit::steeringToward(0, 0, inf, 1, 0)));
  EXPECT_TRUE(std::isnan(PurePursuit::steeringToward(0, 0, 0, nan, 0)));
}

// Pose i lies at (i * spacing, 0), so with ten poses 1.5 apart the last, index 9, is at x = 13.5.
std::vector<PathPlanner::PoseStamped> line(int n, double spacing)
{
  std::vector<PathPlanner::PoseStamped> out;
  for (int i = 0; i < n; ++i)
    out.push_back(PathPlanner::PoseStamped{i * spacing, 0.0, 0.0, 30.0, i * 0.05});
  return out;
}

TEST(PurePursuitTarget, AdvancesOnlyWhenReachedAndNotLast)
{
  const std::vector<PathPlanner::PoseStamped> trajectory = line(10, 1.5);
  // Reaching a pose means strictly less than 0.25 away. The last index has no successor and stays,
  // and an index outside the trajectory comes back unchanged instead of being used for a lookup.
  struct Case
  {
    const char* what;
    int index;
    double x, y;
    int expected;
  } cases[] = {
      {"on pose 0", 0, 0.0, 0.0, 1},
      {"0.24 from pose 0", 0, 0.0, 0.24, 1},
      {"0.25 from pose 0 (not below)", 0, 0.0, 0.25, 0},
      {"far from pose 3", 3, 0.0, 0.0, 3},
      {"on the last pose", 9, 13.5, 0.0, 9},
      {"outside the trajectory", 12, 0.0, 0.0, 12},
      {"negative index", -1, 0.0, 0.0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PurePursuit::advanceTarget(c.index, c.x, c.y, trajectory), c.expected) << c.what;
  EXPECT_EQ(PurePursuit::advanceTarget(0, 0.0, 0.0, {}), 0);
}
}  // namespace
