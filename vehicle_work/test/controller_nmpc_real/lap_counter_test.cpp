// Laps of a 10 m loop counted from the nearest point's arc length: steps
// across the join, lap times, jumps of the nearest point, backing up, and
// the goal before the end of the last lap.
#include "lap_counter.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace
{
using VehicleWork::LapCounter;

// Drives the counter at `speed` m/s in 0.02 s ticks from *s for `seconds`;
// the last lap it completed (0: none).
int drive(LapCounter* c, double* s, double* now, double speed, double seconds)
{
  int last = 0;
  for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.02)); ++i)
  {
    *now += 0.02;
    *s = std::fmod(*s + speed * 0.02, 10.0);
    const int lap = c->observe(*s, *now);
    if (lap > 0)
      last = lap;
  }
  return last;
}

TEST(LapCounter, LapsAcrossTheJoinWithTheirTimes)
{
  LapCounter c(10.0, 3, 0.3, 1.0);
  double s = 9.0, now = 0.0;
  c.observe(s, now);                            // starts 1 m before the join
  EXPECT_EQ(drive(&c, &s, &now, 2.0, 4.0), 0);  // 8 m
  EXPECT_NEAR(c.driven(), 8.0, 1e-9);
  EXPECT_EQ(drive(&c, &s, &now, 2.0, 2.0), 1);  // 12 m: lap 1 at 5 s
  ASSERT_EQ(c.lapTimes().size(), 1u);
  EXPECT_NEAR(c.lapTimes()[0], 5.0, 0.021);
  EXPECT_EQ(drive(&c, &s, &now, 1.0, 10.0), 2);  // 22 m: lap 2 ends at 20 m
  ASSERT_EQ(c.lapTimes().size(), 2u);
  EXPECT_NEAR(c.lapTimes()[1], 1.0 + 8.0, 0.021);  // 2 m at 2 m/s, then 8 m at 1 m/s
  EXPECT_FALSE(c.goalReached());
  drive(&c, &s, &now, 1.0, 7.6);  // 29.6 m: 0.4 m short of the end of lap 3
  EXPECT_FALSE(c.goalReached());
  EXPECT_EQ(drive(&c, &s, &now, 1.0, 0.2), 3);  // 29.8 m: within 0.3 m, the last lap ends
  EXPECT_TRUE(c.goalReached());
  EXPECT_NEAR(c.remaining(), 0.2, 1e-9);
  ASSERT_EQ(c.lapTimes().size(), 3u);
  EXPECT_NEAR(c.lapTimes()[2], 9.7, 0.021);     // from 20 m to the goal at 29.7 m, at 1 m/s
  EXPECT_EQ(drive(&c, &s, &now, 1.0, 1.0), 0);  // no lap after the last
  EXPECT_EQ(c.lapTimes().size(), 3u);
}

TEST(LapCounter, JumpsAddNothingBackingUpTakesOff)
{
  LapCounter c(10.0, 1, 0.3, 1.0);
  double now = 0.0;
  c.observe(1.0, now);
  c.observe(1.5, now += 0.02);
  c.observe(6.5, now += 0.02);  // the nearest point jumps 5 m: no driving
  EXPECT_NEAR(c.driven(), 0.5, 1e-12);
  c.observe(6.2, now += 0.02);  // backs up 0.3 m
  EXPECT_NEAR(c.driven(), 0.2, 1e-12);
  c.observe(std::numeric_limits<double>::quiet_NaN(), now += 0.02);
  EXPECT_NEAR(c.driven(), 0.2, 1e-12);
  EXPECT_TRUE(c.lapTimes().empty());
}
}  // namespace
