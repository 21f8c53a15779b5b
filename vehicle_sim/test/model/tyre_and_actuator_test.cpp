#include <cmath>

#include <gtest/gtest.h>

#include "vehicle_sim/actuator.h"
#include "vehicle_sim/dynamic_car.h"
#include "vehicle_sim/tyre.h"

namespace vehicle_sim
{
namespace
{

// Reference forces of the front tyre of the car (B 10, C 1.35, D 9.5, E -1.5),
// computed independently of this code.
TEST(MagicFormula, FrontTyreReferenceForces)
{
  const MagicFormula front = DynamicCarParams{}.front;
  EXPECT_NEAR(lateralForce(front, 0.1), 9.0040955, 1e-6);
  EXPECT_NEAR(lateralForce(front, 0.5), 8.6710086, 1e-6);
  EXPECT_DOUBLE_EQ(lateralForce(front, 0.0), 0.0);
}

TEST(MagicFormula, OddBoundedAndSlopeIsCorneringStiffness)
{
  const MagicFormula rear = DynamicCarParams{}.rear;
  for (double a = -1.5; a <= 1.5; a += 0.01)
  {
    EXPECT_NEAR(lateralForce(rear, -a), -lateralForce(rear, a), 1e-12);
    EXPECT_LE(std::fabs(lateralForce(rear, a)), rear.D + 1e-12);
  }
  const double h = 1e-7;
  const double slope = (lateralForce(rear, h) - lateralForce(rear, -h)) / (2 * h);
  EXPECT_NEAR(slope, corneringStiffness(rear), 1e-4);
  EXPECT_DOUBLE_EQ(corneringStiffness(rear), 10.0 * 1.3 * 9.5);
}

// Runs a lag from y0 towards u for t seconds in steps of h.
double runLag(const Lag& lag, double y0, double u, double t, double h)
{
  double y = y0;
  const int n = static_cast<int>(std::lround(t / h));
  for (int i = 0; i < n; ++i)
    y = stepLag(lag, y, u, h);
  return y;
}

TEST(Lag, FirstOrderResponseWhenRateIsNotLimiting)
{
  const Lag lag{0.2, 100.0, 100.0};
  EXPECT_NEAR(runLag(lag, 0.0, 1.0, 0.2, 0.001), 1.0 - std::exp(-1.0), 1e-9);
  EXPECT_NEAR(runLag(lag, 1.0, 0.0, 0.4, 0.001), std::exp(-2.0), 1e-9);
  // The exact discrete lag does not depend on the step length.
  EXPECT_NEAR(runLag(lag, 0.0, 1.0, 0.2, 0.02), 1.0 - std::exp(-1.0), 1e-9);
}

TEST(Lag, RateLimitCapsEveryStep)
{
  struct Case
  {
    Lag lag;
    double u, t, expected;
  };
  const Case cases[] = {
      {{0.0, 5.0, 5.0}, 0.3, 0.04, 0.2},    // no lag: a pure ramp at the rate
      {{0.0, 5.0, 5.0}, 0.3, 0.10, 0.3},    // ... that stops at the command
      {{0.0, 6.0, 2.0}, -1.0, 0.25, -0.5},  // falling at its own rate
      {{0.0, 6.0, 2.0}, 1.0, 0.1, 0.6},
  };
  for (const Case& c : cases)
  {
    EXPECT_NEAR(runLag(c.lag, 0.0, c.u, c.t, 0.001), c.expected, 1e-9) << c.u << " " << c.t;
  }
  const Lag servo{0.05, 5.0, 5.0};
  double y = 0.0;
  for (int i = 0; i < 500; ++i)
  {
    const double next = stepLag(servo, y, 0.3, 0.001);
    EXPECT_LE(std::fabs(next - y), 5.0 * 0.001 + 1e-15);
    y = next;
  }
  EXPECT_NEAR(y, 0.3, 1e-3);
}

}  // namespace
}  // namespace vehicle_sim
