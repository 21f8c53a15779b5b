// The on-vehicle tick against a scripted drive along test_c.txt: its
// commands, log figures and drawn paths are those the node's tick gave before
// it became an object (recorded in test/tick_replay/vehicle_builtin.txt).
#include "vehicle_tick.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "replay_file.h"
#include "scratch_directory.h"
#include "scripted_drive.h"

namespace
{
using VehicleWork::VehicleConfig;
using VehicleWork::VehicleTick;

// Reduces a path to four figures, its length and the sums of x, y and yaw, so that a recorded row
// stays short. An empty path gives four zeros.
std::vector<double> sums(const std::vector<PathPlanner::PoseStamped>& poses)
{
  std::vector<double> s{static_cast<double>(poses.size()), 0.0, 0.0, 0.0};
  for (const auto& p : poses)
  {
    s[1] += p.x;
    s[2] += p.y;
    s[3] += p.yaw;
  }
  return s;
}

// The same four figures in the same order for the other pose type, so the test can call sums on
// either path.
std::vector<double> sums(const std::vector<VehicleCycle::DrawnPose>& poses)
{
  std::vector<double> s{static_cast<double>(poses.size()), 0.0, 0.0, 0.0};
  for (const auto& p : poses)
  {
    s[1] += p.x;
    s[2] += p.y;
    s[3] += p.yaw;
  }
  return s;
}

TEST(VehicleTickReplay, ScriptedDriveGivesTheRecordedCommands)
{
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  const auto expected = ReplayFile::read(VEHICLE_REPLAY);
  // Guards the comparison: with an empty or cut-off recording the loop would skip nearly every
  // tick and compare almost nothing.
  ASSERT_GT(expected.size(), 200u);
  PathPlanner::Planner planner;
  ASSERT_EQ(VehicleWork::loadVehicleTrack(TEST_C_TRACK, &planner), VehicleWork::TrackLoad::ok);
  VehicleTick tick(VehicleConfig{}, std::move(planner));

  const auto inputs = ScriptedDrive::drive(ScriptedDrive::readPoints(TEST_C_TRACK), 1.0, 0.6, 0.02, 4000);
  int compared = 0;
  bool goal = false;
  // goal is tested only before the next tick, so the tick that reaches the goal is still compared.
  for (int k = 0; k < static_cast<int>(inputs.size()) && !goal; ++k)
  {
    const ScriptedDrive::Input& in = inputs[k];
    const double t = 0.02 * k;
    // Inputs go in before step at the same time t, and each only on the ticks where the drive has
    // one.
    if (in.has_speed)
      tick.onSpeedFeedback(in.speed, t);
    if (in.has_angle)
      tick.onSteeringFeedback(in.angle_deg, t);
    if (in.has_pose)  // the pose topics carry float32
      tick.onPose(static_cast<float>(in.x), static_cast<float>(in.y), static_cast<float>(in.yaw), t);
    const VehicleWork::VehicleRecord rec = tick.step(t);
    goal = rec.goal_reached;
    // Rows are keyed by tick number. A tick without a row has still run, so the state carries on
    // to the next recorded one.
    const auto want = expected.find(k);
    if (want == expected.end())
      continue;
    const VehicleCycle::LogRecord& log = rec.log;
    // The order is that of the recorded columns: 18 figures here, then four for each path, 26 in
    // all.
    std::vector<double> got{rec.steer_corrected ? 1.0 : 0.0,
                            rec.speed_command,
                            rec.steer_deg,
                            log.v_y,
                            log.r,
                            log.v_y_noisy,
                            log.r_noisy,
                            log.state_r,
                            log.state_v_y,
                            log.state_v_x,
                            log.state_yaw,
                            log.state_x,
                            log.state_y,
                            log.steer_deg,
                            log.force,
                            log.reject_count,
                            log.e_y,
                            log.e_psi};
    // The row of the goal tick holds no path sums and ends after the 18 figures.
    if (!goal)
    {
      for (double v : sums(tick.reference()))
        got.push_back(v);
      for (double v : sums(tick.predictedPath()))
        got.push_back(v);
    }
    ReplayFile::expectSame(want->second, got, goal, k);
    ++compared;
  }
  EXPECT_TRUE(goal);
  // A goal reached too early would leave recorded rows uncompared, which this count shows.
  EXPECT_EQ(compared, static_cast<int>(expected.size()));
}
}  // namespace
