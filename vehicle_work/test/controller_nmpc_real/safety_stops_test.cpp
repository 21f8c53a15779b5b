// The on-vehicle safety stops at times and inputs the test chooses.
#include "safety_stops.h"
#include "pose_frames.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace
{
using VehicleWork::PoseTimes;
using VehicleWork::PoseTopic;
using VehicleWork::SafetyConfig;
using VehicleWork::SafetyStop;
using VehicleWork::SafetyStops;
using VehicleWork::SafetyVerdict;

constexpr double kTick = 0.02;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The verdict holds one flag per stop, indexed by the enum's value. active is true for as long as
// the stop lasts, while began and ended mark the single tick on which it changes.
bool active(const SafetyVerdict& v, SafetyStop s)
{
  return v.active[static_cast<int>(s)];
}
bool began(const SafetyVerdict& v, SafetyStop s)
{
  return v.began[static_cast<int>(s)];
}
bool ended(const SafetyVerdict& v, SafetyStop s)
{
  return v.ended[static_cast<int>(s)];
}

// Switches on all three stops with small limits. At 0.02 s a tick, the pose timeout of 0.2 s is
// ten ticks. The two tick limits are both 5 but count differently: the track error holds on the
// sixth tick, a missing answer on the fifth.
SafetyConfig allOn()
{
  SafetyConfig c;
  c.pose_timeout = 0.2;
  c.max_track_error = 1.0;
  c.track_error_ticks = 5;
  c.max_unsolved_ticks = 5;
  return c;
}

TEST(SafetyStops, OffByDefaultWhateverHappens)
{
  SafetyStops stops;
  for (int i = 0; i < 100; ++i)
  {
    // No pose, 50 m off the track and no answer: each input would trip its stop under allOn(), so
    // only the default configuration keeps the car going here.
    const SafetyVerdict& v = stops.check(i * kTick, -1.0, 50.0, false);
    ASSERT_FALSE(v.hold) << "tick " << i;
  }
  EXPECT_FALSE(stops.enabled(SafetyStop::pose_timeout));
  EXPECT_FALSE(stops.enabled(SafetyStop::track_error));
  EXPECT_FALSE(stops.enabled(SafetyStop::no_answer));
}

TEST(SafetyStops, PoseTimeoutHoldsUntilThePoseIsBack)
{
  SafetyStops stops(allOn());
  double t = 10.0;
  for (int i = 0; i < 10; ++i, t += kTick)
    ASSERT_FALSE(stops.check(t, t - 0.005, 0.1, true).hold);
  // The loop has already moved t one tick past the last check, hence the kTick taken off. With t =
  // 10.20 the last pose was at 10.175.
  const double last_pose = t - kTick - 0.005;  // the pose source stops
  int held_after = -1;
  // The age grows as 0.025, 0.045, ... and first passes 0.2 at i = 9, with 0.205 s. Leaving the
  // loop on that tick keeps verdict() at the moment the stop began, which the began check below
  // needs.
  for (int i = 0; i < 20 && held_after < 0; ++i, t += kTick)
    if (stops.check(t, last_pose, 0.1, true).hold)
      held_after = i;
  const SafetyVerdict& v = stops.verdict();
  ASSERT_TRUE(active(v, SafetyStop::pose_timeout));
  EXPECT_TRUE(began(v, SafetyStop::pose_timeout));
  EXPECT_GE(v.pose_age, 0.2);
  EXPECT_LE(v.pose_age, 0.2 + kTick);
  EXPECT_NE(VehicleWork::safetyStopBeganLine(SafetyStop::pose_timeout, v, stops.config()).find("no pose for"),
            std::string::npos);
  for (int i = 0; i < 50; ++i, t += kTick)
  {
    const SafetyVerdict& held = stops.check(t, last_pose, 0.1, true);
    ASSERT_TRUE(held.hold);
    ASSERT_FALSE(began(held, SafetyStop::pose_timeout)) << "begins once";
  }
  // A single fresh pose is enough to end the stop, with no waiting time.
  const SafetyVerdict& back = stops.check(t, t - 0.001, 0.1, true);
  EXPECT_FALSE(back.hold);
  EXPECT_TRUE(ended(back, SafetyStop::pose_timeout));
  EXPECT_EQ(VehicleWork::safetyStopEndedLine(SafetyStop::pose_timeout, back),
            "Safety stop (pose timeout) over: a pose arrived; resuming");
}

TEST(SafetyStops, PoseTimeoutCountsFromTheFirstTickWithoutAnyPose)
{
  SafetyStops stops(allOn());
  // Here -1.0 means that no pose has come yet. Taken as a time it would give an age of 4 s and
  // hold at once; instead the wait runs from this first check at 3.0, so 3.18 is still allowed and
  // 3.2, exactly at the limit, holds.
  EXPECT_FALSE(stops.check(3.0, -1.0, 0.0, true).hold);
  EXPECT_FALSE(stops.check(3.18, -1.0, 0.0, true).hold);
  EXPECT_TRUE(stops.check(3.2, -1.0, 0.0, true).hold);
}

// The age that counts is that of the oldest topic. Each topic is silenced in turn while the other
// two stay fresh, so a check that looked at the newest pose, or at one fixed topic, would fail in
// at least one case.
TEST(SafetyStops, AnyOnePoseTopicTooOldHoldsTheCarAndIsNamed)
{
  struct Case
  {
    PoseTopic silent;
    const char* name;
  };
  const Case cases[] = {{PoseTopic::x, "/the_x"}, {PoseTopic::y, "/the_y"}, {PoseTopic::yaw, "/yaw"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SafetyStops stops(allOn());
    PoseTimes poses;
    double t = 5.0;
    for (int i = 0; i < 10; ++i, t += kTick)
    {
      poses.at[0] = poses.at[1] = poses.at[2] = t;
      ASSERT_FALSE(stops.check(t, poses, 0.1, true).hold);
    }
    // The other two topics keep arriving; this one falls silent.
    const double silent_since = poses[c.silent];
    int held_at = -1;
    for (int i = 0; i < 30 && held_at < 0; ++i, t += kTick)
    {
      for (PoseTopic other : {PoseTopic::x, PoseTopic::y, PoseTopic::yaw})
        if (other != c.silent)
          poses[other] = t;
      if (stops.check(t, poses, 0.1, true).hold)
        held_at = i;
    }
    const SafetyVerdict& v = stops.verdict();
    ASSERT_GE(held_at, 0) << "no stop with one topic silent";
    EXPECT_EQ(static_cast<int>(c.silent), v.stale_topic);
    // t has moved on once since the check that held, so the age is measured from t - kTick. The
    // small tolerances are there because t is a running sum of 0.02 steps and the age lands right
    // at the limit.
    EXPECT_NEAR(v.pose_age, (t - kTick) - silent_since, 1e-9);
    EXPECT_GE(v.pose_age, 0.2 - 1e-9);
    const std::string line = VehicleWork::safetyStopBeganLine(SafetyStop::pose_timeout, v, stops.config());
    EXPECT_NE(line.find(std::string("no pose for 0.200 s on ") + c.name), std::string::npos) << line;
    poses[c.silent] = t;
    EXPECT_FALSE(stops.check(t, poses, 0.1, true).hold) << "fresh again";
  }
}

TEST(SafetyStops, AClockThatWentBackLeavesThePoseAgeUnknownUntilEveryTopicIsFresh)
{
  SafetyStops stops(allOn());
  PoseTimes poses;
  // A node's clock counts from its first reading: a jump of 3 s back 1 s
  // after the start gives times below 0, which are times like any other.
  double t = 1.0;
  for (int i = 0; i < 10; ++i, t += kTick)
  {
    poses.at[0] = poses.at[1] = poses.at[2] = t;
    ASSERT_FALSE(stops.check(t, poses, 0.1, true).hold);
  }
  // The clock jumps back 3 s (a looping bag, a restarted simulator): every
  // pose now looks stamped in the future. Before, its age was -3 s and the
  // stop stayed off for those 3 s while the car drove on nothing.
  t -= 3.0;
  // The poses are stamped 1.18 and the clock now reads -1.8. The difference of -2.98 s is no
  // usable age, so it is reported as NaN and the car is held at once, without waiting for the
  // timeout.
  const SafetyVerdict& jumped = stops.check(t, poses, 0.1, true);
  EXPECT_TRUE(jumped.hold);
  EXPECT_TRUE(std::isnan(jumped.pose_age));
  EXPECT_NE(VehicleWork::safetyStopBeganLine(SafetyStop::pose_timeout, jumped, stops.config())
                .find("no pose since the clock went back"),
            std::string::npos);
  // x and y arrive after the jump, yaw not yet: still held.
  t += kTick;
  poses[PoseTopic::x] = poses[PoseTopic::y] = t;
  EXPECT_TRUE(stops.check(t, poses, 0.1, true).hold);
  // yaw still carries its stamp of 1.18, ahead of the clock at -1.78, so it is the topic named.
  // One topic from before the jump is enough to keep the hold.
  EXPECT_EQ(static_cast<int>(PoseTopic::yaw), stops.verdict().stale_topic);
  t += kTick;
  poses.at[0] = poses.at[1] = poses.at[2] = t;
  EXPECT_FALSE(stops.check(t, poses, 0.1, true).hold);
  // With the stop off a jump holds nothing.
  SafetyStops off;
  off.check(20.0, 20.0, 0.1, true);
  EXPECT_FALSE(off.check(17.0, 20.0, 0.1, true).hold);
}

TEST(PoseFrames, EqualFramesAndPosesThatAreNotNumbersAreRefused)
{
  EXPECT_EQ("", VehicleWork::frameRefusal("map", "controller_nmpc_pose"));
  const std::string same = VehicleWork::frameRefusal("map", "map");
  EXPECT_NE(same.find("map_frame and estimate_frame are both \"map\""), std::string::npos) << same;
  EXPECT_TRUE(VehicleWork::broadcastablePose(1.0, -2.0, 3.0));
  const double inf = std::numeric_limits<double>::infinity();
  // Each bad value is tried in each of the three places, so leaving one coordinate out of the
  // check would be noticed.
  for (const double bad : {kNaN, inf, -inf})
  {
    EXPECT_FALSE(VehicleWork::broadcastablePose(bad, 0.0, 0.0));
    EXPECT_FALSE(VehicleWork::broadcastablePose(0.0, bad, 0.0));
    EXPECT_FALSE(VehicleWork::broadcastablePose(0.0, 0.0, bad));
  }
}

// The distance is judged by size, whichever side the car is on, and the limit itself is still
// allowed: 1.0 does not count as off the track. NaN does count, although a plain "greater than"
// comparison with it would be false.
TEST(SafetyStops, TrackErrorHoldsAfterMoreThanTheSetTicks)
{
  struct Case
  {
    const char* what;
    double e_y;
    bool stops;
  };
  const Case cases[] = {
      {"1.5 m to the left", 1.5, true},     {"1.5 m to the right", -1.5, true}, {"distance not a number", kNaN, true},
      {"exactly at the limit", 1.0, false}, {"0.9 m off", -0.9, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    SafetyStops stops(allOn());
    double t = 0.0;
    // The pose is as new as the tick and the answer is finite, so no other stop can cause a hold.
    // Five ticks off the track must still pass in every case; the sixth decides.
    for (int i = 0; i < 5; ++i, t += kTick)
      ASSERT_FALSE(stops.check(t, t, c.e_y, true).hold) << "tick " << i << ": not more than 5 yet";
    const SafetyVerdict& sixth = stops.check(t, t, c.e_y, true);
    EXPECT_EQ(sixth.hold, c.stops);
    EXPECT_EQ(active(sixth, SafetyStop::track_error), c.stops);
  }
  // One tick back within the limit ends it; a single tick off does not start it.
  SafetyStops stops(allOn());
  for (int i = 0; i < 6; ++i)
    stops.check(i * kTick, i * kTick, 1.5, true);
  ASSERT_TRUE(stops.verdict().hold);
  const SafetyVerdict& back = stops.check(0.2, 0.2, 0.3, true);
  EXPECT_FALSE(back.hold);
  EXPECT_TRUE(ended(back, SafetyStop::track_error));
  // The tick back at 0.3 m cleared the count, so this one is the first of a new run and not the
  // seventh of the old one.
  EXPECT_FALSE(stops.check(0.22, 0.22, 1.5, true).hold);
}

// Unlike the track error, this stop holds on the fifth tick itself. The two runs of four make
// eight ticks without an answer, yet nothing holds, because the finite answer between them resets
// the count.
TEST(SafetyStops, NoFiniteAnswerHoldsOnTheSetTickInARow)
{
  SafetyStops stops(allOn());
  double t = 0.0;
  for (int i = 0; i < 4; ++i, t += kTick)
    ASSERT_FALSE(stops.check(t, t, 0.0, false).hold);
  ASSERT_FALSE(stops.check(t, t, 0.0, true).hold) << "a finite answer starts the count again";
  t += kTick;
  for (int i = 0; i < 4; ++i, t += kTick)
    ASSERT_FALSE(stops.check(t, t, 0.0, false).hold);
  const SafetyVerdict& fifth = stops.check(t, t, 0.0, false);
  EXPECT_TRUE(fifth.hold);
  EXPECT_TRUE(began(fifth, SafetyStop::no_answer));
  EXPECT_EQ(fifth.unsolved_ticks, 5);
  const SafetyVerdict& back = stops.check(t + kTick, t + kTick, 0.0, true);
  EXPECT_FALSE(back.hold);
  EXPECT_TRUE(ended(back, SafetyStop::no_answer));
  // Only the fifth unsolved tick was held, and the count can still be read after the stop has
  // ended.
  EXPECT_EQ(stops.heldTicks(SafetyStop::no_answer), 1);
}

TEST(SafetyStops, SpeedStaysZeroWhileAnotherStopHolds)
{
  SafetyStops stops(allOn());
  double t = 0.0;
  // The pose time stays at 0.0 while t climbs to 0.22. The track error holds from the sixth tick
  // and the pose timeout from about the eleventh, so both are active when the loop ends.
  for (int i = 0; i < 12; ++i, t += kTick)
    stops.check(t, 0.0, 1.5, true);  // no pose since 0.0 and off the track
  ASSERT_TRUE(active(stops.verdict(), SafetyStop::pose_timeout));
  ASSERT_TRUE(active(stops.verdict(), SafetyStop::track_error));
  // Only the pose is mended here; the car is still 1.5 m off. One stop ends while hold stays true,
  // since hold covers all stops together.
  const SafetyVerdict& pose_back = stops.check(t, t, 1.5, true);
  EXPECT_TRUE(ended(pose_back, SafetyStop::pose_timeout));
  EXPECT_TRUE(pose_back.hold);
  // The line depends on the verdict's hold as well as on the stop that ended: with nothing else
  // holding, the same stop ends with "resuming".
  EXPECT_EQ(VehicleWork::safetyStopEndedLine(SafetyStop::pose_timeout, pose_back),
            "Safety stop (pose timeout) over: a pose arrived, speed stays 0: another stop holds");
}
}  // namespace
