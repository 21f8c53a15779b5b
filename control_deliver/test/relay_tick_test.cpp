// The relay's tick at times the test chooses: the unit conversion over the
// whole range of doubles, what is dropped, and the safety stop.
#include "control_deliver/relay_tick.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace
{
using control_deliver::RelayConfig;
using control_deliver::RelayRecord;
using control_deliver::RelayTick;
using Kind = RelayRecord::Kind;

const double kPi = M_PI;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Hands over a status and steps at the same time, so the command's age is 0 and the returned
// record is the tick's answer to that very status.
RelayRecord relay(RelayTick& tick, double speed, double steer_deg, double now_s)
{
  tick.onDesiredStatus(speed, steer_deg, now_s);
  return tick.step(now_s);
}

TEST(RelayTick, SteeringInRadiansFiniteForEveryFiniteAngle)
{
  struct Case
  {
    double deg, rad;
  };
  // The angles are compared exactly, so each expected value is written in the order of operations
  // that rounds the same way. DBL_MAX / 4 times pi is about 0.785 DBL_MAX and still fits, while
  // 1e308 times pi would be about 3.1e308, past the largest double.
  const Case cases[] = {
      {30.0, 0.5235987755982988},
      {-180.0, -kPi},
      {0.0, 0.0},
      {720.0, 4.0 * kPi},
      {1e-320, 1e-320 * kPi / 180.0},  // subnormal: multiplied first, as built in
      {1e308, 1e308 / 180.0 * kPi},    // deg * pi alone would overflow
      {-1e308, -1e308 / 180.0 * kPi},
      {DBL_MAX, DBL_MAX / 180.0 * kPi},
      {DBL_MAX / 4.0, DBL_MAX / 4.0 * kPi / 180.0},  // the largest multiplied first
  };
  RelayTick tick;
  double now_s = 0.0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.deg);
    const RelayRecord r = relay(tick, 0.5, c.deg, now_s += 0.02);
    ASSERT_EQ(r.kind, Kind::Relayed);
    EXPECT_TRUE(std::isfinite(r.steer_rad));
    EXPECT_EQ(r.steer_rad, c.rad);
    EXPECT_EQ(r.steer_deg, c.deg);
    EXPECT_EQ(r.speed, 0.5);
  }
  // One tick serves all cases, so the count also shows that each status was relayed exactly once.
  EXPECT_EQ(tick.counters().relayed, static_cast<long>(sizeof(cases) / sizeof(cases[0])));
}

TEST(RelayTick, SpeedIsRelayedUnchanged)
{
  RelayTick tick;
  // The extremes show that no limit is applied to the speed. Every command carries the time 1.0,
  // so relaying must not need the clock to advance.
  for (double speed : {-0.4, 0.0, 1.5, 1e6, DBL_MAX, -DBL_MAX})
  {
    SCOPED_TRACE(speed);
    const RelayRecord r = relay(tick, speed, 10.0, 1.0);
    ASSERT_EQ(r.kind, Kind::Relayed);
    EXPECT_EQ(r.speed, speed);
  }
}

TEST(RelayTick, NonFiniteDesiredStatusIsDropped)
{
  // One non-finite member is enough to drop the pair, whichever it is; the finite other half must
  // not get through.
  const double cases[][2] = {{kNaN, 1.0}, {0.5, kInf}, {-kInf, 0.0}, {0.5, kNaN}, {kInf, -kInf}};
  RelayTick tick;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1]);
    EXPECT_EQ(relay(tick, c[0], c[1], 0.0).kind, Kind::Dropped);
  }
  EXPECT_EQ(tick.counters().dropped, 5);
  EXPECT_EQ(tick.counters().relayed, 0);
  EXPECT_EQ(tick.step(0.1).kind, Kind::Idle) << "a dropped status is not kept for the next step";
}

TEST(RelayTick, WithoutTheStopNothingIsPublishedWithoutInput)
{
  // A default configuration leaves the safety stop off, so even 1e6 s of silence yields no
  // command.
  RelayTick tick;
  relay(tick, 1.0, 5.0, 0.0);
  for (double now_s : {0.5, 10.0, 1e6})
    EXPECT_EQ(tick.step(now_s).kind, Kind::Idle);
  EXPECT_FALSE(tick.stopped());
}

RelayConfig withTimeout(double timeout_s)
{
  RelayConfig c;
  c.command_timeout_s = timeout_s;
  return c;
}

TEST(RelayTick, SafetyStopCommandsSpeedZeroUntilCommandsAreBack)
{
  RelayTick tick(withTimeout(0.3));
  EXPECT_EQ(relay(tick, 1.0, 5.0, 1.0).kind, Kind::Relayed);
  EXPECT_EQ(tick.step(1.28).kind, Kind::Idle);
  // 1.28 was 0.28 s after the command and still idle; at 1.30 the age reaches the 0.3 s timeout,
  // which already stops.
  const RelayRecord first = tick.step(1.30);
  EXPECT_EQ(first.kind, Kind::Stopped);
  EXPECT_TRUE(first.stop_began);
  EXPECT_EQ(first.speed, 0.0);
  EXPECT_NEAR(first.silent_s, 0.3, 1e-12);
  for (double now_s : {1.32, 2.0, 30.0})
  {
    const RelayRecord r = tick.step(now_s);
    EXPECT_EQ(r.kind, Kind::Stopped);
    EXPECT_FALSE(r.stop_began) << "the stop is announced once";
    EXPECT_EQ(r.speed, 0.0);
  }
  // A dropped status does not end the stop.
  EXPECT_EQ(relay(tick, kNaN, 5.0, 30.01).kind, Kind::Dropped);
  EXPECT_EQ(tick.step(30.02).kind, Kind::Stopped);
  const RelayRecord back = relay(tick, 0.8, -5.0, 31.0);
  EXPECT_EQ(back.kind, Kind::Relayed);
  EXPECT_TRUE(back.stop_ended);
  // The silence runs from the last relayed command, 31.0 - 1.0 = 30 s. The dropped status at 30.01
  // must not restart it.
  EXPECT_NEAR(back.silent_s, 30.0, 1e-9);
  EXPECT_EQ(back.speed, 0.8);
  EXPECT_FALSE(tick.stopped());
  EXPECT_EQ(tick.step(31.1).kind, Kind::Idle);
  EXPECT_EQ(tick.counters().stops, 1);
  // The steps at 1.30, 1.32, 2.0, 30.0 and 30.02 count; the one at 30.01 returned Dropped and does
  // not.
  EXPECT_EQ(tick.counters().stop_commands, 5);
}

TEST(RelayTick, SafetyStopCountsFromTheFirstStepWhenNoCommandCame)
{
  RelayTick tick(withTimeout(0.3));
  EXPECT_EQ(tick.step(5.0).kind, Kind::Idle);
  EXPECT_EQ(tick.step(5.2).kind, Kind::Idle);
  // In doubles 5.3 - 5.0 comes out slightly below 0.3, so a bare comparison of that difference
  // with the timeout would not stop here.
  EXPECT_EQ(tick.step(5.3).kind, Kind::Stopped);
  EXPECT_TRUE(tick.inputStale(5.6));
}
TEST(RelayTick, AClockThatWentBackStopsTheCarUntilTheNextCommand)
{
  RelayConfig config;
  config.command_timeout_s = 0.3;
  // With 0.001 the whole sequence ends at 9.9999, still before the old command at 10.0, so the
  // recovery cannot come from the clock catching up. With 1e6 the times are negative.
  for (const double back_s : {0.001, 3.0, 1e6})
  {
    SCOPED_TRACE(back_s);
    RelayTick tick(config);
    ASSERT_EQ(relay(tick, 0.6, 2.0, 10.0).kind, Kind::Relayed);
    ASSERT_EQ(tick.step(10.1).kind, Kind::Idle);
    // Back to back_s before the last command: "now - last command" is
    // negative, no age at all.
    const double t = 10.0 - back_s;
    const RelayRecord jumped = tick.step(t);
    EXPECT_EQ(jumped.kind, Kind::Stopped);
    EXPECT_TRUE(jumped.stop_began);
    EXPECT_EQ(jumped.speed, 0.0);
    EXPECT_TRUE(tick.inputStale(t));
    // It holds while the clock runs on, and the next command ends it.
    EXPECT_EQ(tick.step(t + 0.0005).kind, Kind::Stopped);
    const RelayRecord back = relay(tick, 0.6, 2.0, t + 0.0008);
    EXPECT_EQ(back.kind, Kind::Relayed);
    EXPECT_TRUE(back.stop_ended);
    EXPECT_EQ(tick.step(t + 0.0009).kind, Kind::Idle);
  }
  // Without the stop a jump changes nothing.
  RelayTick off;
  relay(off, 0.6, 2.0, 10.0);
  EXPECT_EQ(off.step(7.0).kind, Kind::Idle);
}
}  // namespace
