// The status node's tick at times the test chooses: the lifecycle around the
// estimate (first tick, clock guard, reference), and what the node's
// diagnostics read from it.
#include "brisko_status/status_tick.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
using brisko_status::StatusRecord;
using brisko_status::StatusTick;

// Gives all three topics the same arrival time, so none is older than the others.
void setPose(StatusTick& tick, double x, double y, double yaw, double now_s)
{
  tick.onPoseX(x, now_s);
  tick.onPoseY(y, now_s);
  tick.onPoseYaw(yaw, now_s);
}

TEST(StatusTick, FirstTickTakesTheReferenceAndPublishesZeros)
{
  StatusTick tick;
  setPose(tick, 1.0, 2.0, 0.5, 0.0);
  const StatusRecord first = tick.step(0.05);
  EXPECT_FALSE(first.estimated);
  EXPECT_EQ(first.speed, 0.0);
  EXPECT_EQ(first.angle_deg, 0.0);
  // The next tick measures from the pose of the first one.
  setPose(tick, 1.0, 2.1, 0.5, 0.1);
  // 0.1 m sideways in 0.15 - 0.05 = 0.1 s: the speed comes from the distance moved, whatever the
  // heading of 0.5 rad.
  const StatusRecord second = tick.step(0.15);
  EXPECT_TRUE(second.estimated);
  EXPECT_NEAR(second.speed, 1.0, 1e-12);
  EXPECT_NEAR(second.angle_deg, 0.0, 1e-12);
}

TEST(StatusTick, ClockWithoutElapsedTimeKeepsTheOlderReference)
{
  StatusTick tick;
  setPose(tick, 0.0, 0.0, 0.0, 0.0);
  tick.step(1.0);
  // Equal, backward and not-a-number times each count as one clock guard.
  for (double now_s : {1.0, 0.9, std::nan("")})
  {
    SCOPED_TRACE(now_s);
    // The pose moves during the guarded ticks: if one of them took it as reference, the last step
    // would see 0.15 m instead of 0.2 m and give 0.75 m/s.
    setPose(tick, 0.05, 0.0, 0.0, 1.0);
    const StatusRecord r = tick.step(now_s);
    EXPECT_FALSE(r.estimated);
    EXPECT_EQ(r.speed, 0.0);
    EXPECT_EQ(r.angle_deg, 0.0);
  }
  EXPECT_EQ(tick.counters().clock_guards, 3);
  // 0.2 m since the reference at 1.0 s, measured over the 0.2 s since then.
  setPose(tick, 0.2, 0.0, 0.05, 1.2);
  const StatusRecord r = tick.step(1.2);
  ASSERT_TRUE(r.estimated);
  EXPECT_NEAR(r.speed, 1.0, 1e-9);
  // The heading turned 0.05 rad in 0.2 s, that is 0.25 rad/s, so about 4.57 deg.
  EXPECT_NEAR(r.angle_deg, std::atan(0.32 * 0.25 / 1.0) * 180.0 / M_PI, 1e-7);
}

TEST(StatusTick, ConfigurationReachesTheEstimate)
{
  brisko_status::StatusConfig config;
  config.wheelbase = 0.64;
  config.min_steer_speed = 2.0;
  StatusTick tick(config);
  setPose(tick, 0.0, 0.0, 0.0, 0.0);
  tick.step(0.0);
  setPose(tick, 0.1, 0.0, 0.05, 0.1);
  EXPECT_EQ(tick.step(0.1).angle_deg, 0.0) << "1 m/s is below the set 2 m/s";
  config.min_steer_speed = 0.001;
  // A new tick holds no reference yet, so the clock can start at 0.0 again and the first step only
  // takes the pose.
  tick = StatusTick(config);
  setPose(tick, 0.0, 0.0, 0.0, 0.0);
  tick.step(0.0);
  setPose(tick, 0.1, 0.0, 0.05, 0.1);
  EXPECT_NEAR(tick.step(0.1).angle_deg, std::atan(0.64 * 0.5) * 180.0 / M_PI, 1e-9);
}

TEST(StatusTick, InputAgeCountsFromTheOldestPoseTopic)
{
  StatusTick tick;
  // A topic that has never arrived makes the age infinite, hence stale at any time.
  EXPECT_TRUE(std::isinf(tick.oldestInputAge(0.0)));
  EXPECT_TRUE(tick.inputsStale(0.0));
  tick.onPoseX(1.0, 0.0);
  tick.onPoseY(1.0, 0.0);
  EXPECT_TRUE(tick.inputsStale(0.1)) << "no heading yet";
  tick.onPoseYaw(0.0, 0.1);
  // x and y are 0.3 s old here and yaw 0.2 s, all within the default limit.
  EXPECT_FALSE(tick.inputsStale(0.3));
  tick.onPoseX(1.0, 0.6);
  tick.onPoseYaw(0.0, 0.6);
  EXPECT_DOUBLE_EQ(tick.oldestInputAge(0.6), 0.6) << "y is the oldest";
  EXPECT_TRUE(tick.inputsStale(0.6));
  // Two x, one y and two yaw messages: each topic's arrival counts singly, not each complete pose.
  EXPECT_EQ(tick.counters().pose_messages, 5);
}
}  // namespace
