/*
 * Drives the kinematic car model with acceleration and steering commands and compares the result
 * with closed-form motion: distance under constant acceleration, a half circle, and the limits on
 * steering, acceleration and speed. Most tests go through one helper that repeats a fixed time
 * step and hands back the final state. Braking to rest and the refusal of bad input are checked as
 * well.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "vehicle_sim/kinematic_car.h"

namespace vehicle_sim
{
namespace
{

KinematicCarState runFor(const KinematicCarParams& p, AccelCommand c, double t, double dt, KinematicCarState s = {})
{
  // Rounded, because a quotient just below a whole number would otherwise lose a step; the
  // simulated time is therefore t to the nearest dt.
  const int n = static_cast<int>(std::lround(t / dt));
  for (int i = 0; i < n; ++i)
    EXPECT_TRUE(stepKinematicCar(p, c, dt, &s));
  return s;
}

TEST(KinematicCar, StraightAccelerationFromRest)
{
  const KinematicCarParams p;
  KinematicCarState start;
  start.yaw = -2.0;
  const KinematicCarState s = runFor(p, {1.0, 0.0}, 2.0, 0.01, start);
  EXPECT_NEAR(s.v, 2.0, 1e-9);
  // A plain Euler sum with 0.01 s steps would miss these 2 m by about 0.01 m, more than the
  // tolerance.
  EXPECT_NEAR(std::hypot(s.x, s.y), 0.5 * 1.0 * 2.0 * 2.0, 2e-3);
  EXPECT_NEAR(std::atan2(s.y, s.x), -2.0, 1e-12);
  EXPECT_EQ(s.yaw, -2.0);
}

TEST(KinematicCar, HalfCircleEndsOneDiameterAway)
{
  // With l_f = l_r the slip angle of the CG is atan(tan(delta) / 2) and the
  // CG runs on a circle of radius l_r / sin(beta).
  const KinematicCarParams p;
  const double steer = 0.3;
  const double beta = std::atan(std::tan(steer) / 2.0);
  const double radius = p.l_r / std::sin(beta);
  KinematicCarState start;
  start.v = 1.0;
  // Half the circumference at constant speed; rounding to 1 ms steps shifts the end by at most 0.5
  // mm along the arc.
  const double half_turn = M_PI * radius / start.v;
  const KinematicCarState s = runFor(p, {0.0, steer}, half_turn, 0.001, start);
  EXPECT_NEAR(std::hypot(s.x, s.y), 2.0 * radius, 2e-3);
  // The heading has turned by pi.
  EXPECT_NEAR(std::fabs(s.yaw), M_PI, 2e-3);
  const BodyVelocity b = bodyVelocity(p, s);
  EXPECT_NEAR(std::hypot(b.v_x, b.v_y), 1.0, 1e-12);
  EXPECT_NEAR(b.v_y / b.v_x, std::tan(beta), 1e-12);
}

TEST(KinematicCar, LimitsOfSteeringAccelerationAndSpeed)
{
  const KinematicCarParams p;
  // A single step is enough, so the steering angle takes the clamped command without a lag.
  EXPECT_DOUBLE_EQ(runFor(p, {0.0, 1.0}, 0.01, 0.01).steer, p.max_steer);
  EXPECT_DOUBLE_EQ(runFor(p, {0.0, -1.0}, 0.01, 0.01).steer, -p.max_steer);
  EXPECT_NEAR(runFor(p, {40.0, 0.0}, 0.5, 0.01).v, p.max_accel * 0.5, 1e-9);
  // Unlimited, 3 m/s^2 over 4 s would give 12 m/s.
  EXPECT_DOUBLE_EQ(runFor(p, {3.0, 0.0}, 4.0, 0.01).v, p.max_speed);
  // Reversing is allowed down to min_speed.
  const KinematicCarState back = runFor(p, {-1.0, 0.0}, 0.5, 0.01);
  EXPECT_NEAR(back.v, -0.5, 1e-9);
  EXPECT_LT(back.x, 0.0);
  EXPECT_DOUBLE_EQ(runFor(p, {-1.0, 0.0}, 3.0, 0.01).v, p.min_speed);
}

TEST(KinematicCar, StopBrakesToRestAndHoldsIt)
{
  const KinematicCarParams p;
  for (double v0 : {2.0, -0.8})
  {
    KinematicCarState s;
    s.v = v0;
    AccelCommand stop;
    stop.stop = true;
    stop.accel = 3.0;  // ignored while stopping
    // Just the braking time plus two steps; the speed must land on exactly 0 from either
    // direction, not swing past it.
    s = runFor(p, stop, std::fabs(v0) / p.brake_decel + 0.02, 0.01, s);
    EXPECT_EQ(s.v, 0.0) << v0;
    const KinematicCarState held = runFor(p, stop, 1.0, 0.01, s);
    EXPECT_EQ(held.x, s.x) << v0;
    EXPECT_EQ(held.y, s.y) << v0;
  }
}

TEST(KinematicCar, BadInputIsRefusedAndTheStateKept)
{
  const KinematicCarParams p;
  KinematicCarState s;
  s.v = 1.0;
  const KinematicCarState before = s;
  EXPECT_FALSE(stepKinematicCar(p, {std::nan(""), 0.0}, 0.01, &s));
  EXPECT_FALSE(stepKinematicCar(p, {0.0, 0.0}, std::nan(""), &s));
  EXPECT_EQ(s.x, before.x);
  EXPECT_EQ(s.v, before.v);
  EXPECT_TRUE(validParams(p));
  KinematicCarParams bad = p;
  bad.l_r = 0.0;
  EXPECT_FALSE(validParams(bad));
}

}  // namespace
}  // namespace vehicle_sim
