// The stand-in car's variants and its lateral grip: the figures the speed
// profiles rest on, checked against where the simulated car really lets go.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "vehicle_sim/car_variants.h"

namespace vehicle_sim
{
namespace
{

TEST(CarVariants, ByNameWithTheirActuators)
{
  DynamicCarParams p;
  ASSERT_TRUE(carByName("default", &p));
  EXPECT_EQ(p.max_steer_rate, 5.0);
  EXPECT_EQ(p.steer_tau, 0.05);
  EXPECT_EQ(p.speed_tau, 0.2);
  EXPECT_EQ(p.grip, 1.0);
  ASSERT_TRUE(carByName("conservative", &p));
  EXPECT_NEAR(p.max_steer_rate * 180.0 / M_PI, 100.0, 1e-12);
  EXPECT_EQ(p.steer_tau, 0.05);
  EXPECT_EQ(p.speed_tau, 0.1);
  EXPECT_TRUE(validParams(p));
  // Same chassis and tyres as today's car.
  EXPECT_EQ(p.rear.D, defaultCar().rear.D);
  EXPECT_EQ(p.front.C, defaultCar().front.C);

  p.mass = 99.0;
  EXPECT_FALSE(carByName("fast", &p));
  EXPECT_FALSE(carByName("", &p));
  EXPECT_EQ(p.mass, 99.0);  // untouched
  EXPECT_EQ(carNames().front(), "default");
}

TEST(CarVariants, EveryNamedParameterReachesItsField)
{
  DynamicCarParams p;
  int n = 0;
  visitCarParams(&p,
                 [&n](const char* name, double* field, double lo, double hi)
                 {
                   EXPECT_LT(lo, hi) << name;
                   *field = 1000.0 + n++;
                 });
  EXPECT_EQ(p.speed_tau, 1000.0);
  EXPECT_EQ(p.rear.E, 1010.0);
  EXPECT_EQ(p.grip, 1011.0);
  EXPECT_EQ(n, 12);
}

TEST(CarVariants, RearAxleSaturatesFirstOnBothCars)
{
  for (const std::string& name : carNames())
  {
    DynamicCarParams p;
    ASSERT_TRUE(carByName(name, &p));
    SCOPED_TRACE(name);
    // 9.5 N x 0.32 m / (4.5 kg x 0.19 m) at the rear, / (4.5 kg x 0.13 m) at the front.
    EXPECT_NEAR(rearAxleLateralGrip(p), 3.5556, 1e-4);
    EXPECT_NEAR(frontAxleLateralGrip(p), 5.1966, 1e-4);
    EXPECT_EQ(lateralGrip(p), rearAxleLateralGrip(p));
  }
  DynamicCarParams wet = defaultCar();
  wet.grip = 0.5;
  EXPECT_NEAR(rearAxleLateralGrip(wet), 0.5 * rearAxleLateralGrip(defaultCar()), 1e-12);
  // A shape factor below 1 never lets the sine reach its peak.
  EXPECT_NEAR(peakLateralForce({10.0, 0.8, 9.5, -1.5}), 9.5 * std::sin(0.4 * M_PI), 1e-12);
}

// Largest lateral acceleration v_x r the car holds in a steady turn at a
// fixed steering angle, over a sweep of speeds (a turn whose yaw rate still
// changes after 6 s is not steady: the car let go). Near the limit the
// sweep of speeds and the steadiness rule leave it 5-10 % short of the grip.
double largestSteadyLateralAcceleration(const DynamicCarParams& p, double steer)
{
  double largest = 0.0;
  for (double speed = 0.5; speed <= 4.0; speed += 0.02)
  {
    DynamicCarState s;
    const DrivingCommand c{speed, steer};
    for (int i = 0; i < 250; ++i)
      stepDynamicCar(p, c, 0.02, &s);
    const double r_before = s.r;
    for (int i = 0; i < 50; ++i)
      stepDynamicCar(p, c, 0.02, &s);
    if (std::fabs(s.r - r_before) <= 1e-3 * std::fabs(s.r))
      largest = std::fmax(largest, s.v_x * s.r);
  }
  return largest;
}

TEST(CarVariants, SteadyTurnsStopAtTheStatedGrip)
{
  for (double grip : {1.0, 0.6})
  {
    DynamicCarParams p = conservativeCar();
    p.grip = grip;
    SCOPED_TRACE(grip);
    const double a_max = largestSteadyLateralAcceleration(p, 0.25);
    EXPECT_LE(a_max, rearAxleLateralGrip(p) * 1.001) << a_max;
    EXPECT_GE(a_max, rearAxleLateralGrip(p) * 0.85) << a_max;
  }
}

TEST(CarVariants, ConservativeServoTurnsAtAHundredDegreesASecond)
{
  const DynamicCarParams p = conservativeCar();
  DynamicCarState s;
  s.v_x = 1.0;
  stepDynamicCar(p, {1.0, 0.5}, 0.1, &s);
  EXPECT_LE(s.steer, 0.1 * p.max_steer_rate + 1e-12);
  EXPECT_GE(s.steer, 0.9 * 0.1 * p.max_steer_rate);
  DynamicCarState fast;
  fast.v_x = 1.0;
  stepDynamicCar(defaultCar(), {1.0, 0.5}, 0.1, &fast);
  EXPECT_GT(fast.steer, 1.5 * s.steer);
}

}  // namespace
}  // namespace vehicle_sim
