// The goal test of the three controller nodes: progress along the track only
// while the car drives it, and the goal only after that progress.
#include <node_common/track_progress.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace
{
using NodeCommon::ProgressConfig;
using NodeCommon::TrackProgress;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kMaxT = 200.0;  // the track's parameter range

// Drives the progress from `from` to `to` in steps of a few hundredths, at a
// distance `off` from the track.
void drive(TrackProgress* p, double from, double to, double off)
{
  for (double t = from; t <= to; t += 0.08)
    p->observe(t, off);
}

TEST(TrackProgress, CountsOnlySmoothProgressOnTheTrack)
{
  TrackProgress p(ProgressConfig{1.2});
  EXPECT_FALSE(p.reached(0.1, kMaxT)) << "near the end without progress";
  // A car that turns back at the start finds its nearest point at the end of
  // a lap whose end lies near the start: a jump, not progress.
  p.observe(0.5, 0.0);
  p.observe(199.0, 0.0);
  EXPECT_EQ(p.progress(), 0.5);
  // Driving along on the track; a NaN, a step back or a distance that is not
  // a number changes nothing.
  drive(&p, 0.5, 100.0, 0.1);
  p.observe(kNaN, 0.0);
  p.observe(20.0, 0.0);
  p.observe(100.05, kNaN);
  EXPECT_NEAR(p.progress(), 100.0, 0.1);
  // Metres away from the track the nearest point moves on, the progress not;
  // back on the track, the jump to where the car came back is not progress either.
  drive(&p, 100.0, 195.0, 2.0);
  EXPECT_NEAR(p.progress(), 100.0, 0.1);
  p.observe(195.0, 0.2);
  EXPECT_NEAR(p.progress(), 100.0, 0.1);
  EXPECT_FALSE(p.reached(0.1, kMaxT));
  // Within the set distance (0.5 m by default, itself included) it counts.
  drive(&p, 100.0, 185.0, 0.5);
  EXPECT_TRUE(p.reached(0.1, kMaxT));
}

TEST(TrackProgress, BackOnTheTrackAfterAStretchOffItGoesOnFromThere)
{
  struct Case
  {
    double off_from, off_to;  // the stretch driven 0.8 m off the track
    double progress;          // after driving the rest of the lap on it
    bool reached;
  } cases[] = {
      {20.0, 26.0, 193.9, true},     // a short excursion: the goal still comes
      {20.0, 45.0, 174.9, false},    // a quarter of the lap missed: no goal
      {150.0, 199.9, 150.0, false},  // off the track to the end
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.off_to);
    TrackProgress p(ProgressConfig{1.2});
    drive(&p, 0.0, c.off_from, 0.0);
    drive(&p, c.off_from, c.off_to, 0.8);
    drive(&p, c.off_to, 199.9, 0.0);
    EXPECT_NEAR(p.progress(), c.progress, 0.1);
    EXPECT_EQ(p.reached(0.5, kMaxT), c.reached);
  }
}

TEST(TrackProgress, AStandingCarWithANoisyPoseMakesNoProgress)
{
  // The nearest point steps back and forth about where the car stands.
  TrackProgress p(ProgressConfig{1.2});
  drive(&p, 0.0, 100.0, 0.0);
  for (int i = 0; i < 10000; ++i)
    p.observe(100.0 + ((i % 2) ? 0.01 : -0.01), 0.0);
  EXPECT_NEAR(p.progress(), 100.01, 0.05);
}

TEST(TrackProgress, GoalWithinTheGoalDistanceAfterNinetyPercent)
{
  struct Case
  {
    double goal_distance, progress_to, distance_to_end;
    bool reached;
  } cases[] = {
      {1.2, 170.0, 0.5, false},     // 85 % of the lap
      {1.2, 181.0, 1.19, true},     // the on-vehicle node: 1.2 m
      {1.2, 181.0, 1.2, false},     // 1.2 m itself is not within
      {0.25, 181.0, 0.2499, true},  // the bench nodes: 0.25 m
      {0.25, 181.0, 0.25, false},  {0.25, 181.0, kNaN, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.goal_distance);
    SCOPED_TRACE(c.distance_to_end);
    TrackProgress p(ProgressConfig{c.goal_distance});
    drive(&p, 0.0, c.progress_to, 0.0);
    EXPECT_EQ(p.reached(c.distance_to_end, kMaxT), c.reached);
  }
}

TEST(TrackProgress, WithoutTheDistanceRuleAFarCarProgresses)
{
  // max_track_distance infinite: the rule the nodes had before, for a study.
  TrackProgress p(ProgressConfig{1.2, 0.9, 5.0, std::numeric_limits<double>::infinity()});
  drive(&p, 0.0, 185.0, 4.0);
  EXPECT_TRUE(p.reached(0.5, kMaxT));
  EXPECT_DOUBLE_EQ(NodeCommon::distanceToEnd(1.0, 2.0, 4.0, 6.0), 5.0);
}
}  // namespace
