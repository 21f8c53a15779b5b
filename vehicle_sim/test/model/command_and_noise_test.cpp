/*
 * Checks the input side of the simulated car, sorting command values, noticing when commands stop
 * coming and limiting how often something may happen, and then the random offsets for poses. Times
 * are plain numbers handed in by the tests, so no clock or waiting is involved. The watch and the
 * throttle keep state between calls, so the order of the checks in their tests matters.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "vehicle_sim/command_guard.h"
#include "vehicle_sim/pose_noise.h"

namespace vehicle_sim
{
namespace
{

TEST(CommandGuard, SortsValues)
{
  struct Case
  {
    double value;
    CommandCheck expected;
  };
  // The limit itself still passes, on both sides. Infinity exceeds 2.0 too but must come out as
  // not finite.
  const Case cases[] = {
      {0.0, CommandCheck::kOk},
      {-2.0, CommandCheck::kOk},
      {2.0, CommandCheck::kOk},
      {2.0000001, CommandCheck::kOutOfRange},
      {-1e9, CommandCheck::kOutOfRange},
      {std::nan(""), CommandCheck::kNotFinite},
      {INFINITY, CommandCheck::kNotFinite},
      {-INFINITY, CommandCheck::kNotFinite},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checkCommandValue(c.value, 2.0), c.expected) << c.value;
  EXPECT_STREQ(describeCheck(CommandCheck::kNotFinite), "not finite");
  EXPECT_STREQ(describeCheck(CommandCheck::kOutOfRange), "out of range");
}

TEST(CommandWatch, FreshUntilTimeoutThenStaleOnce)
{
  CommandWatch watch(0.5);
  EXPECT_FALSE(watch.fresh(0.0));
  EXPECT_FALSE(watch.justWentStale(10.0));  // nothing to go stale yet
  watch.accept(1.0);
  EXPECT_TRUE(watch.fresh(1.0));
  // Exactly the timeout, 1.0 + 0.5, still counts as fresh.
  EXPECT_TRUE(watch.fresh(1.5));
  EXPECT_FALSE(watch.justWentStale(1.5));
  EXPECT_FALSE(watch.fresh(1.51));
  EXPECT_TRUE(watch.justWentStale(1.51));
  EXPECT_FALSE(watch.justWentStale(2.0));
  // A new command re-arms the one-time stale report.
  watch.accept(3.0);
  EXPECT_TRUE(watch.fresh(3.2));
  EXPECT_TRUE(watch.justWentStale(4.0));
  // Clearing forgets the command, so its silence is not reported later.
  watch.accept(5.0);
  watch.clear();
  EXPECT_FALSE(watch.fresh(5.0));
  EXPECT_FALSE(watch.justWentStale(9.0));
}

TEST(Throttle, OnePerPeriod)
{
  Throttle t(1.0);
  EXPECT_TRUE(t.allow(5.0));
  EXPECT_FALSE(t.allow(5.0));
  EXPECT_FALSE(t.allow(5.99));
  // The period runs from the last allowed call at 5.0; the refusals in between do not extend it.
  EXPECT_TRUE(t.allow(6.0));
  EXPECT_FALSE(t.allow(6.5));
  EXPECT_TRUE(t.allow(100.0));
}

std::vector<PoseOffset> draw(const PoseNoiseParams& p, int n)
{
  // A new generator for each call, so equal seeds start the same sequence again.
  PoseNoise noise(p);
  std::vector<PoseOffset> out;
  for (int i = 0; i < n; ++i)
    out.push_back(noise.sample());
  return out;
}

TEST(PoseNoise, ZeroDeviationIsExactlyZero)
{
  for (const PoseOffset& o : draw(PoseNoiseParams{}, 100))
  {
    EXPECT_EQ(o.dx, 0.0);
    EXPECT_EQ(o.dy, 0.0);
    EXPECT_EQ(o.dyaw, 0.0);
  }
}

TEST(PoseNoise, SeededAndOfTheRequestedSpread)
{
  PoseNoiseParams p;
  p.position_stddev = 0.02;
  p.yaw_stddev = 0.01;
  p.seed = 42;
  const std::vector<PoseOffset> a = draw(p, 20000), b = draw(p, 20000);
  p.seed = 43;
  const std::vector<PoseOffset> c = draw(p, 20000);
  EXPECT_EQ(a[123].dx, b[123].dx);
  EXPECT_EQ(a[19999].dyaw, b[19999].dyaw);
  EXPECT_NE(a[0].dx, c[0].dx);
  double sx = 0, sy = 0, syaw = 0, mean_x = 0;
  for (const PoseOffset& o : a)
  {
    sx += o.dx * o.dx;
    sy += o.dy * o.dy;
    syaw += o.dyaw * o.dyaw;
    mean_x += o.dx;
  }
  const double n = static_cast<double>(a.size());
  // For normal samples the deviation estimated from 20000 draws scatters by about 0.02 /
  // sqrt(40000) = 0.0001, so the tolerance is six times that.
  EXPECT_NEAR(std::sqrt(sx / n), 0.02, 0.0006);
  EXPECT_NEAR(std::sqrt(sy / n), 0.02, 0.0006);
  EXPECT_NEAR(std::sqrt(syaw / n), 0.01, 0.0003);
  EXPECT_NEAR(mean_x / n, 0.0, 0.0006);
}

}  // namespace
}  // namespace vehicle_sim
