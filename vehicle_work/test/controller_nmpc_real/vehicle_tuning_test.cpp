// Runtime tuning of the on-vehicle tick by name: taken by the next step,
// refused whole (nothing changed) when a value fails the start-up checks or
// rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vehicle_retune.h"

namespace
{
using ProfileFile::Entries;
using XmlRpc::XmlRpcValue;

PathPlanner::Planner testTrack()
{
  PathPlanner::Planner planner;
  EXPECT_EQ(VehicleWork::loadVehicleTrack(TEST_C_TRACK, &planner), VehicleWork::TrackLoad::ok);
  return planner;
}

// A car 0.2 m left of the track's start: the controller steers back.
VehicleWork::VehicleRecord stepOffTrack(VehicleWork::VehicleTick* tick, double t = 0.0)
{
  tick->onPose(6.0 - 0.2, 3.5, 1.6346073395508895, t);
  testing::internal::CaptureStdout();
  VehicleWork::VehicleRecord rec = tick->step(t);
  testing::internal::GetCapturedStdout();
  return rec;
}
}  // namespace

TEST(VehicleTuning, ANewWeightActsOnTheNextStep)
{
  const PathPlanner::Planner track = testTrack();
  VehicleWork::VehicleTick plain(VehicleWork::VehicleConfig{}, track);
  VehicleWork::VehicleTick tuned(VehicleWork::VehicleConfig{}, track);
  ASSERT_EQ(VehicleWork::retuneByName(&tuned, {{"w_lateral_error", XmlRpcValue(1e6)}, {"v_target", XmlRpcValue(0.9)}}),
            "");
  const VehicleWork::VehicleRecord a = stepOffTrack(&plain);
  const VehicleWork::VehicleRecord b = stepOffTrack(&tuned);
  EXPECT_LT(std::fabs(a.steer_command), 0.01) << "the built-in weights hardly steer back";
  EXPECT_GT(std::fabs(b.steer_command), 0.1) << "a heavy lateral-error weight steers back hard";
  EXPECT_EQ(a.speed_command, 0.6);
  EXPECT_EQ(b.speed_command, 0.9);
  EXPECT_EQ(tuned.config().controller.weights.w_lateral_error, 1e6);
  EXPECT_EQ(tuned.config().controller.weights.w_steer, 5000.0) << "a value not asked for stays";
}

// Each request is refused with the name it breaks, and nothing of it is taken
// (not even its valid part).
TEST(VehicleTuning, RefusedValuesChangeNothing)
{
  VehicleWork::VehicleTick tick(VehicleWork::VehicleConfig{}, testTrack());
  struct Case
  {
    Entries values;
    const char* named;
  };
  const std::vector<Case> cases = {
      {{{"w_lateral_error", XmlRpcValue(std::nan(""))}, {"v_target", XmlRpcValue(0.9)}}, "w_lateral_error"},
      {{{"w_steer", XmlRpcValue(-1.0)}}, "w_steer"},
      {{{"w_steer_change", XmlRpcValue(INFINITY)}}, "w_steer_change"},
      {{{"v_target", XmlRpcValue(0.0)}}, "v_target"},
      {{{"v_target", XmlRpcValue(99.0)}, {"w_steer", XmlRpcValue(1.0)}}, "v_target"},
      {{{"dt", XmlRpcValue(-0.1)}}, "dt"},
      {{{"max_steer", XmlRpcValue(0.5)}}, "max_steer"},  // not tunable
  };
  for (const Case& c : cases)
  {
    const std::string why = VehicleWork::retuneByName(&tick, c.values);
    EXPECT_NE(why.find(c.named), std::string::npos) << "refusal: " << why;
    EXPECT_EQ(tick.config().controller.weights.w_steer, 5000.0);
    EXPECT_EQ(tick.config().v_target, 0.6);
    EXPECT_EQ(tick.config().controller.parameters.dt, 0.1);
    EXPECT_EQ(tick.config().controller.constraint.max_steer, 0.6108652381980153);
  }
}

// A dt retune between two steps changes, on the very next step, both what
// dt means to the tick: the reference spacing (v_target * dt along the track
// with the reference at model speed) and the steering-rate bound of the QP
// (max_steer_rate * dt between consecutive moves).
TEST(VehicleTuning, DtRetuneTakesEffectWithinOneTick)
{
  VehicleWork::VehicleConfig config;
  config.reference_at_model_speed = true;
  VehicleWork::VehicleTick tick(config, testTrack());
  const double rate = config.controller.constraint.max_steer_rate;
  auto spacing = [&tick]
  {
    const auto& ref = tick.reference();
    return std::hypot(ref[2].x - ref[1].x, ref[2].y - ref[1].y);
  };
  auto rateBound = [&tick]
  {
    const NMPC::IterativeController& c = tick.controller();
    return c.qp_.u_[c.control_derivative_row_idx(1, 0)];
  };

  stepOffTrack(&tick, 0.0);
  EXPECT_NEAR(spacing(), 0.6 * 0.1, 1e-3);
  EXPECT_DOUBLE_EQ(rateBound(), rate * 0.1);

  ASSERT_EQ(VehicleWork::retuneByName(&tick, {{"dt", XmlRpcValue(0.05)}}), "");
  stepOffTrack(&tick, 0.02);
  EXPECT_NEAR(spacing(), 0.6 * 0.05, 1e-3);
  EXPECT_DOUBLE_EQ(rateBound(), rate * 0.05);
  EXPECT_EQ(tick.controller().parameters_.dt, 0.05);
}
