#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "vehicle_sim/dynamic_car.h"

namespace vehicle_sim
{
namespace
{

DynamicCarState runFor(const DynamicCarParams& p, DrivingCommand c, double t, double dt, DynamicCarState s = {})
{
  const int n = static_cast<int>(std::lround(t / dt));
  for (int i = 0; i < n; ++i)
    EXPECT_TRUE(stepDynamicCar(p, c, dt, &s));
  return s;
}

// Radius of the path of the CG in a steady turn, m.
double turnRadius(const DynamicCarState& s)
{
  return std::hypot(s.v_x, s.v_y) / s.r;
}

// Understeer gradient of the linear single-track model, rad / (m/s^2):
//   K = m / L * (l_r / C_af - l_f / C_ar); steady radius R = (L + K v^2) / tan(delta).
double understeerGradient(const DynamicCarParams& p)
{
  const double L = p.l_f + p.l_r;
  return p.mass / L * (p.l_r / corneringStiffness(p.front) - p.l_f / corneringStiffness(p.rear));
}

DynamicCarParams understeeringCar()
{
  DynamicCarParams p;  // the same car with its weight moved forward
  p.l_f = 0.13;
  p.l_r = 0.19;
  return p;
}

TEST(DynamicCar, StraightRunFollowsTheHeadingAtTheCommandedSpeed)
{
  const DynamicCarParams p;
  DynamicCarState start;
  start.x = 1.0;
  start.y = -2.0;
  start.yaw = 0.7;
  const DynamicCarState s = runFor(p, {1.0, 0.0}, 10.0, 0.02, start);
  EXPECT_NEAR(s.v_x, 1.0, 1e-9);
  EXPECT_EQ(s.v_y, 0.0);
  EXPECT_EQ(s.r, 0.0);
  EXPECT_EQ(s.yaw, 0.7);
  // 10 s at 1 m/s less what the 0.2 s lag of the drive costs at the start.
  const double dx = s.x - start.x, dy = s.y - start.y;
  EXPECT_NEAR(std::hypot(dx, dy), 10.0 - p.speed_tau, 1e-3);
  EXPECT_NEAR(std::atan2(dy, dx), 0.7, 1e-12);
}

TEST(DynamicCar, SteadyTurnRadiusFollowsTheTyreModel)
{
  struct Case
  {
    const char* name;
    DynamicCarParams p;
    double speed, steer, tolerance;
  };
  const Case cases[] = {
      {"slow, tight", DynamicCarParams{}, 0.3, 0.4, 0.01},
      {"slow", DynamicCarParams{}, 0.5, 0.2, 0.01},
      {"oversteering car, 1.5 m/s", DynamicCarParams{}, 1.5, 0.1, 0.03},
      {"understeering car, 1.5 m/s", understeeringCar(), 1.5, 0.1, 0.03},
      {"understeering car, 2.5 m/s", understeeringCar(), 2.5, 0.05, 0.03},
  };
  for (const Case& c : cases)
  {
    const DynamicCarState s = runFor(c.p, {c.speed, c.steer}, 20.0, 0.02);
    const double L = c.p.l_f + c.p.l_r;
    // Radius at the rear axle from the linear theory, then that of the CG.
    const double v = s.v_x;  // tyre drag leaves it a little below the command
    const double rear_axle = (L + understeerGradient(c.p) * v * v) / std::tan(c.steer);
    const double linear = std::hypot(rear_axle, c.p.l_r);
    EXPECT_NEAR(turnRadius(s) / linear, 1.0, c.tolerance) << c.name;
    EXPECT_NEAR(s.steer, c.steer, 1e-9) << c.name;
  }
}

TEST(DynamicCar, RadiusChangesWithSpeedAsTheBalanceOfTheCarSays)
{
  // The default car carries more weight on the rear axle than its nearly equal
  // tyres can balance, so it oversteers (K < 0) and tightens with speed; the
  // same car with its weight forward understeers and widens.
  EXPECT_LT(understeerGradient(DynamicCarParams{}), 0.0);
  EXPECT_GT(understeerGradient(understeeringCar()), 0.0);
  const double steer = 0.1;
  const double kinematic = 0.32 / std::tan(steer);
  double last_over = kinematic * 1.001, last_under = kinematic * 0.999;
  for (double v : {0.5, 1.0, 1.5, 2.0})
  {
    const double over = turnRadius(runFor(DynamicCarParams{}, {v, steer}, 20.0, 0.02));
    const double under = turnRadius(runFor(understeeringCar(), {v, steer}, 20.0, 0.02));
    EXPECT_LT(over, last_over) << v;
    EXPECT_GT(under, last_under) << v;
    last_over = over;
    last_under = under;
  }
  // At 2 m/s: (L + K v^2) / L = 0.91 and 1.09.
  EXPECT_LT(last_over, 0.92 * kinematic);
  EXPECT_GT(last_under, 1.07 * kinematic);
}

TEST(DynamicCar, KinematicAtCrawlingSpeedAndSmoothHandOver)
{
  const DynamicCarParams p;
  const DynamicCarState crawl = runFor(p, {0.05, 0.3}, 5.0, 0.02);
  EXPECT_NEAR(turnRadius(crawl), std::hypot(0.32 / std::tan(0.3), p.l_r), 1e-9);

  // Braking from a turn at 0.5 m/s to rest passes the hand-over speed: the yaw
  // rate must fall smoothly, without a jump or ringing, and end at exactly 0.
  DynamicCarState s = runFor(p, {0.5, 0.3}, 5.0, 0.02);
  double last_r = s.r;
  for (int i = 0; i < 3000; ++i)
  {
    ASSERT_TRUE(stepDynamicCar(p, {0.0, 0.3}, 0.001, &s));
    EXPECT_LE(s.r, last_r + 1e-9) << "yaw rate rose while braking, step " << i;
    EXPECT_LT(std::fabs(s.r - last_r), 0.01) << "step " << i;
    last_r = s.r;
  }
  EXPECT_EQ(s.v_x, 0.0);
  EXPECT_EQ(s.r, 0.0);
  EXPECT_EQ(s.v_y, 0.0);
}

TEST(DynamicCar, CoarseInternalStepStaysStableAtLowSpeed)
{
  // Just above the hand-over speed the lateral time constant is ~2 ms; a
  // 10 ms internal step is only stable because it is sub-stepped.
  DynamicCarParams coarse;
  coarse.step_s = 0.01;
  const DynamicCarParams fine;
  for (double v : {0.12, 0.3, 1.0})
  {
    const DynamicCarState a = runFor(coarse, {v, 0.4}, 8.0, 0.02);
    const DynamicCarState b = runFor(fine, {v, 0.4}, 8.0, 0.02);
    EXPECT_NEAR(a.r, b.r, 1e-3 + 1e-2 * std::fabs(b.r)) << v;
    EXPECT_NEAR(a.v_y, b.v_y, 1e-3) << v;
  }
}

TEST(DynamicCar, LagsLimitsAndRateLimitOfTheActuators)
{
  const DynamicCarParams p;
  // Steering: never faster than the servo's rate, settling at the command,
  // saturating at 35 degrees.
  DynamicCarState s;
  double last = 0.0;
  for (int i = 0; i < 25; ++i)
  {
    ASSERT_TRUE(stepDynamicCar(p, {0.0, 0.5}, 0.02, &s));
    EXPECT_LE(s.steer - last, p.max_steer_rate * 0.02 + 1e-12);
    last = s.steer;
  }
  EXPECT_NEAR(s.steer, 0.5, 1e-3);
  for (double command : {1.2, -1.2})
  {
    double most = 0.0;
    for (int i = 0; i < 50; ++i)
    {
      ASSERT_TRUE(stepDynamicCar(p, {0.0, command}, 0.02, &s));
      most = std::max(most, std::fabs(s.steer));
    }
    EXPECT_LE(most, 0.6108652381980153);
    EXPECT_NEAR(s.steer, std::copysign(0.6108652381980153, command), 1e-6);
  }

  // Speed: a first-order lag of 0.2 s, capped by the drive's acceleration.
  EXPECT_NEAR(runFor(p, {1.0, 0.0}, 0.2, 0.02).v_x, 1.0 - std::exp(-1.0), 1e-9);
  EXPECT_NEAR(runFor(p, {4.0, 0.0}, 0.1, 0.02).v_x, p.max_accel * 0.1, 1e-9);
  EXPECT_NEAR(runFor(p, {9.0, 0.0}, 5.0, 0.02).v_x, p.max_speed, 1e-6);
}

TEST(DynamicCar, BadInputLeavesAFiniteStateAndSaysSo)
{
  const DynamicCarParams p;
  DynamicCarState s = runFor(p, {1.0, 0.2}, 2.0, 0.02);
  const DynamicCarState before = s;
  EXPECT_FALSE(stepDynamicCar(p, {1.0, 0.2}, std::nan(""), &s));
  EXPECT_FALSE(stepDynamicCar(p, {1.0, 0.2}, INFINITY, &s));
  EXPECT_EQ(s.x, before.x);
  EXPECT_EQ(s.v_x, before.v_x);
  EXPECT_TRUE(stepDynamicCar(p, {1.0, 0.2}, -0.02, &s));
  EXPECT_EQ(s.x, before.x);
  // A command that is not a number stops the car where it is.
  EXPECT_FALSE(stepDynamicCar(p, {std::nan(""), 0.2}, 0.02, &s));
  EXPECT_EQ(s.x, before.x);
  EXPECT_EQ(s.y, before.y);
  EXPECT_EQ(s.v_x, 0.0);
  EXPECT_EQ(s.r, 0.0);
}

TEST(DynamicCar, LongRandomDriveStaysFiniteAndBounded)
{
  const DynamicCarParams p;
  std::mt19937 rng(20261221);
  std::uniform_real_distribution<double> speed(-1.5, 5.0), steer(-1.0, 1.0), hold(0.05, 1.0), tick(0.001, 0.1);
  DynamicCarState s;
  double t = 0.0, next_change = 0.0;
  DrivingCommand c;
  int steps = 0;
  while (t < 1800.0)
  {
    if (t >= next_change)
    {
      c = {speed(rng), steer(rng)};
      next_change = t + hold(rng);
    }
    const double dt = tick(rng);
    ASSERT_TRUE(stepDynamicCar(p, c, dt, &s)) << "t = " << t;
    ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << "t = " << t;
    ASSERT_GE(s.yaw, -M_PI);
    ASSERT_LT(s.yaw, M_PI);
    ASSERT_LE(std::fabs(s.v_y), 10.0) << "t = " << t;
    ASSERT_LE(std::fabs(s.r), 40.0) << "t = " << t;
    ASSERT_LE(std::fabs(s.steer), p.max_steer);
    ASSERT_GE(s.v_x, p.min_speed);
    ASSERT_LE(s.v_x, p.max_speed);
    t += dt;
    ++steps;
  }
  EXPECT_GT(steps, 30000);
}

TEST(DynamicCar, ParameterChecks)
{
  EXPECT_TRUE(validParams(DynamicCarParams{}));
  EXPECT_TRUE(validParams(understeeringCar()));
  DynamicCarParams p;
  p.mass = 0;
  EXPECT_FALSE(validParams(p));
  p = DynamicCarParams{};
  p.max_steer = 2.0;
  EXPECT_FALSE(validParams(p));
  p = DynamicCarParams{};
  p.step_s = 0;
  EXPECT_FALSE(validParams(p));
}

}  // namespace
}  // namespace vehicle_sim
