// The on-vehicle tick with its safety stops on, driven along test_c.txt by
// the scripted drive: the stale pose, the car far off the track and the
// controller without a finite answer each bring speed 0 (steering kept)
// within their limit, hold it, and end when the input is back.
#include "vehicle_tick.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_directory.h"
#include "scripted_drive.h"

namespace
{
using VehicleWork::SafetyStop;
using VehicleWork::VehicleConfig;
using VehicleWork::VehicleRecord;
using VehicleWork::VehicleTick;

constexpr double kTick = 0.02;

VehicleConfig withStops()
{
  VehicleConfig c;
  c.safety.pose_timeout = 0.2;
  c.safety.max_track_error = 1.0;
  c.safety.track_error_ticks = 5;
  c.safety.max_unsolved_ticks = 5;
  return c;
}

class VehicleTickSafety : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_EQ(VehicleWork::loadVehicleTrack(TEST_C_TRACK, &planner_), VehicleWork::TrackLoad::ok);
    drive_ = ScriptedDrive::drive(ScriptedDrive::readPoints(TEST_C_TRACK), 1.0, 0.6, kTick, 600);
    for (auto& in : drive_)
      in.has_pose = true;  // a pose every tick: the stops see only what a test takes away
  }

  // Tick k of the drive, its pose moved sideways by `offset` m (left of the
  // heading), or without a pose.
  VehicleRecord step(VehicleTick& tick, int k, bool pose = true, double offset = 0.0)
  {
    const ScriptedDrive::Input& in = drive_[k];
    if (pose)
      tick.onPose(in.x - offset * std::sin(in.yaw), in.y + offset * std::cos(in.yaw), in.yaw, k * kTick);
    tick.onSpeedFeedback(0.6, k * kTick);
    return tick.step(k * kTick);
  }

  ScratchDirectory scratch_;
  PathPlanner::Planner planner_;
  std::vector<ScriptedDrive::Input> drive_;
};

TEST_F(VehicleTickSafety, BuiltInTickNeverStops)
{
  VehicleTick tick(VehicleConfig{}, std::move(planner_));
  for (int k = 0; k < 100; ++k)
  {
    const VehicleRecord rec = step(tick, k, k < 20, k < 40 ? 0.0 : 1.5);
    ASSERT_EQ(rec.speed_command, 0.6) << "tick " << k;
    ASSERT_FALSE(rec.safety.hold);
  }
}

TEST_F(VehicleTickSafety, StalePoseStopsWithinTheTimeoutPlusOneTick)
{
  VehicleTick tick(withStops(), std::move(planner_));
  int k = 0;
  for (; k < 50; ++k)
    ASSERT_EQ(step(tick, k).speed_command, 0.6) << "tick " << k;
  const double last_pose = (k - 1) * kTick;
  int first_stop = -1;
  for (; k < 100; ++k)
  {
    const VehicleRecord rec = step(tick, k, false);
    if (rec.speed_command == 0.0 && first_stop < 0)
    {
      first_stop = k;
      EXPECT_TRUE(rec.safety.began[static_cast<int>(SafetyStop::pose_timeout)]);
    }
    if (first_stop >= 0)
    {
      ASSERT_EQ(rec.speed_command, 0.0) << "tick " << k << ": the car moved again without a pose";
      ASSERT_TRUE(std::isfinite(rec.steer_deg)) << "steering is kept";
    }
  }
  ASSERT_GE(first_stop, 0);
  EXPECT_LE(first_stop * kTick - last_pose, 0.2 + kTick + 1e-9);
  EXPECT_GE(first_stop * kTick - last_pose, 0.2 - 1e-9);
  const VehicleRecord back = step(tick, k);
  EXPECT_EQ(back.speed_command, 0.6);
  EXPECT_TRUE(back.safety.ended[static_cast<int>(SafetyStop::pose_timeout)]);
}

TEST_F(VehicleTickSafety, CarFarOffTheTrackStopsAfterTheSetTicks)
{
  VehicleTick tick(withStops(), std::move(planner_));
  int k = 0;
  for (; k < 50; ++k)
    ASSERT_EQ(step(tick, k).speed_command, 0.6);
  const int pushed = k;
  int first_stop = -1;
  for (; k < 100; ++k)
  {
    const VehicleRecord rec = step(tick, k, true, 1.5);
    if (rec.speed_command == 0.0 && first_stop < 0)
      first_stop = k;
    if (first_stop >= 0)
    {
      ASSERT_EQ(rec.speed_command, 0.0) << "tick " << k;
    }
  }
  ASSERT_GE(first_stop, 0);
  EXPECT_EQ(first_stop - pushed, 5) << "more than 5 ticks off: the 6th";
  const VehicleRecord back = step(tick, k);
  EXPECT_EQ(back.speed_command, 0.6);
  EXPECT_TRUE(back.safety.ended[static_cast<int>(SafetyStop::track_error)]);
}

TEST_F(VehicleTickSafety, ControllerWithoutAFiniteAnswerStops)
{
  VehicleConfig config = withStops();
  // A weight that is not a number: every QP is refused, no answer comes.
  config.controller.weights.w_lateral_slack = std::numeric_limits<double>::quiet_NaN();
  VehicleTick tick(config, std::move(planner_));
  for (int k = 0; k < 4; ++k)
  {
    const VehicleRecord rec = step(tick, k);
    ASSERT_EQ(rec.speed_command, 0.6) << "tick " << k;
    ASSERT_EQ(rec.safety.unsolved_ticks, k + 1);
  }
  for (int k = 4; k < 30; ++k)
  {
    const VehicleRecord rec = step(tick, k);
    ASSERT_EQ(rec.speed_command, 0.0) << "tick " << k;
    ASSERT_TRUE(std::isfinite(rec.steer_deg)) << "the guards keep the last command";
  }
}
}  // namespace
