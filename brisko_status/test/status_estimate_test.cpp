/*
 * Checks estimateStatus as a plain function, with no node or clock: each call gets a pose change,
 * the elapsed time, 0.32 m between the axles and 0.001 m/s as the least speed that gives a
 * steering angle. Speed is distance over time and the angle is atan(0.32 * yaw rate / speed) in
 * degrees. Refused times and the wrap of the heading have their own tests.
 */
#include "brisko_status/status_estimate.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace
{
using brisko_status::estimateStatus;
using brisko_status::StatusEstimate;

struct Case
{
  const char* what;
  double dx, dy, dyaw, dt;
  double speed, angle_deg;
};

TEST(StatusEstimate, SpeedAndSteeringFromThePoseChange)
{
  // Third row: 0.05 rad in 0.1 s is 0.5 rad/s, so the angle is atan(0.32 * 0.5 / 1.0) = 9.09 deg.
  const Case cases[] = {
      {"straight at 1 m/s", 0.1, 0.0, 0.0, 0.1, 1.0, 0.0},
      {"diagonal", 0.03, 0.04, 0.0, 0.1, 0.5, 0.0},
      {"heading rising 0.5 rad/s at 1 m/s", 0.1, 0.0, 0.05, 0.1, 1.0, 9.090276920822323},
      {"heading falling", 0.1, 0.0, -0.05, 0.1, 1.0, -9.090276920822323},
      {"heading from +3.1 to -3.1 is +0.083 rad", 0.1, 0.0, -6.2, 0.1, 1.0, 14.906075945731097},
      {"turning on the spot", 0.0, 0.0, 0.5, 0.1, 0.0, 0.0},
      {"0.5 mm/s counts as standing", 0.00005, 0.0, 0.5, 0.1, 0.0005, 0.0},
      {"backwards move gives a positive speed", -0.2, 0.0, 0.0, 0.1, 2.0, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Starts at -1 so that a row expecting 0 passes only when the call really wrote it.
    StatusEstimate est{-1.0, -1.0};
    ASSERT_TRUE(estimateStatus(c.dx, c.dy, c.dyaw, c.dt, 0.32, 0.001, &est));
    EXPECT_NEAR(est.speed, c.speed, 1e-12);
    EXPECT_NEAR(est.angle_deg, c.angle_deg, 1e-9);
  }
}

TEST(StatusEstimate, NoEstimateUnlessTimeHasPassed)
{
  for (double dt : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN()})
  {
    SCOPED_TRACE(dt);
    // Values no estimate here would give: a refused call must leave both untouched.
    StatusEstimate est{7.0, 8.0};
    EXPECT_FALSE(estimateStatus(0.1, 0.0, 0.05, dt, 0.32, 0.001, &est));
    EXPECT_EQ(est.speed, 7.0);
    EXPECT_EQ(est.angle_deg, 8.0);
  }
}

TEST(StatusEstimate, HeadingChangeCountsTheShortWayRound)
{
  // A change of -6.2 rad is 2*pi - 6.2 = 0.0832 rad to the left, and 6.2 the
  // same to the right: the steering they give is that of the short change.
  const double short_change = 2.0 * M_PI - 6.2;
  StatusEstimate wrapped{}, direct{};
  ASSERT_TRUE(estimateStatus(1.0, 0.0, -6.2, 1.0, 0.32, 0.001, &wrapped));
  ASSERT_TRUE(estimateStatus(1.0, 0.0, short_change, 1.0, 0.32, 0.001, &direct));
  EXPECT_NEAR(wrapped.angle_deg, direct.angle_deg, 1e-12);
  // Without the sign check, two zero angles would also pass as equal.
  EXPECT_GT(wrapped.angle_deg, 0.0);
  ASSERT_TRUE(estimateStatus(1.0, 0.0, 6.2, 1.0, 0.32, 0.001, &wrapped));
  EXPECT_NEAR(wrapped.angle_deg, -direct.angle_deg, 1e-12);
  ASSERT_TRUE(estimateStatus(1.0, 0.0, 0.3, 1.0, 0.32, 0.001, &wrapped));
  EXPECT_NEAR(wrapped.angle_deg, std::atan(0.32 * 0.3) * 180.0 / M_PI, 1e-12);
}
}  // namespace
