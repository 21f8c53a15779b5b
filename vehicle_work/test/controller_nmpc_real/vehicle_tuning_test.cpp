// Runtime tuning of the on-vehicle tick: taken by the next step, refused
// whole when a value is unusable.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicle_tick.h"

namespace
{
PathPlanner::Planner testTrack()
{
  PathPlanner::Planner planner;
  EXPECT_EQ(VehicleWork::loadVehicleTrack(TEST_C_TRACK, &planner), VehicleWork::TrackLoad::ok);
  return planner;
}

// A car 0.2 m left of the track's start: the controller steers back.
VehicleWork::VehicleRecord stepOffTrack(VehicleWork::VehicleTick* tick)
{
  tick->onPose(6.0 - 0.2, 3.5, 1.6346073395508895, 0.0);
  return tick->step(0.0);
}
}  // namespace

TEST(VehicleTuning, ANewWeightActsOnTheNextStep)
{
  const PathPlanner::Planner track = testTrack();
  VehicleWork::VehicleTick plain(VehicleWork::VehicleConfig{}, track);
  VehicleWork::VehicleTick tuned(VehicleWork::VehicleConfig{}, track);
  VehicleWork::VehicleTuning t = tuned.tuning();
  EXPECT_EQ(t.weights.w_steer, 5000.0);
  EXPECT_EQ(t.v_target, 0.6);
  EXPECT_EQ(t.dt, 0.1);
  t.weights.w_lateral_error = 1e6;
  t.v_target = 0.9;
  ASSERT_TRUE(tuned.retune(t));
  testing::internal::CaptureStdout();
  const VehicleWork::VehicleRecord a = stepOffTrack(&plain);
  const VehicleWork::VehicleRecord b = stepOffTrack(&tuned);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(std::fabs(a.steer_command), 0.01) << "the built-in weights hardly steer back";
  EXPECT_GT(std::fabs(b.steer_command), 0.1) << "a heavy lateral-error weight steers back hard";
  EXPECT_EQ(a.speed_command, 0.6);
  EXPECT_EQ(b.speed_command, 0.9);
  EXPECT_EQ(tuned.tuning().weights.w_lateral_error, 1e6);
}

TEST(VehicleTuning, UnusableValuesChangeNothing)
{
  VehicleWork::VehicleTick tick(VehicleWork::VehicleConfig{}, testTrack());
  const VehicleWork::VehicleTuning before = tick.tuning();
  auto with = [&](auto change)
  {
    VehicleWork::VehicleTuning t = before;
    change(&t);
    return t;
  };
  EXPECT_FALSE(tick.retune(with([](VehicleWork::VehicleTuning* t) { t->weights.w_lateral_error = NAN; })));
  EXPECT_FALSE(tick.retune(with([](VehicleWork::VehicleTuning* t) { t->weights.w_steer = -1.0; })));
  EXPECT_FALSE(tick.retune(with([](VehicleWork::VehicleTuning* t) { t->w_steer_change = INFINITY; })));
  EXPECT_FALSE(tick.retune(with([](VehicleWork::VehicleTuning* t) { t->v_target = 0.0; })));
  EXPECT_FALSE(tick.retune(with([](VehicleWork::VehicleTuning* t) { t->dt = -0.1; })));
  EXPECT_EQ(tick.tuning().weights.w_steer, before.weights.w_steer);
  EXPECT_EQ(tick.tuning().v_target, before.v_target);
  EXPECT_EQ(tick.tuning().dt, before.dt);
}
