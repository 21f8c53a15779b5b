// The simulator MPC tick against scripted car readings along racetrack01.txt:
// its commands, reference and prediction are those the node's tick gave
// before it became an object (replay/sim_builtin.txt).
#include <controller_mpc/sim_tick.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "replay_file.h"
#include "run_test_support.h"
#include "scripted_drive.h"

namespace
{
using namespace closed_loop_test;

// Feeds each scripted reading to the tick, steps it, and compares 14 numbers with the recorded
// entry for that tick, where there is one. Entry -1 holds the reset pose.
TEST(SimTickReplay, ScriptedReadingsGiveTheRecordedCommands)
{
  InScratchDirectory scratch;
  const auto expected = ReplayFile::read(SIM_REPLAY);
  // Keeps a truncated recording from passing on a handful of comparisons.
  ASSERT_GT(expected.size(), 200u);
  const SimControl::SimConfig config;
  PathPlanner::Planner planner;
  // The path is loaded before the planner is moved into the tick, with the same scale that the
  // scripted drive uses below.
  ASSERT_TRUE(planner.loadPath(kRacetrack, config.track_scale));
  SimControl::SimTick tick(config, std::move(planner));

  const PathPlanner::PoseStamped reset = tick.resetPose();
  ReplayFile::expectSame(expected.at(-1), {reset.x, reset.y, reset.yaw}, false, -1);
  const auto inputs = ScriptedDrive::drive(ScriptedDrive::readPoints(kRacetrack), config.track_scale, 2.0, 0.02, 1200);
  // Starts at 1 for the reset pose, already compared.
  int compared = 1;
  for (int k = 0; k < static_cast<int>(inputs.size()); ++k)
  {
    const ScriptedDrive::Input& in = inputs[k];
    // Ticks 0 to 2 get no reading, so the first steps run before the car has reported any state.
    if (in.has_pose && k >= 3)
    {
      // Now and then a heading a turn away, and a reading that is not finite.
      SimControl::CarReading r{in.x, in.y, in.speed, 0.1 * std::sin(0.05 * k),
                               in.yaw + (k % 97 == 5 ? 2.0 * M_PI : 0.0)};
      // Hits ticks 30, 91, 152 and so on; the turned heading falls on 5, 102, 199.
      if (k % 61 == 30)
        r.v_y = std::nan("");
      tick.onCarState(r, 0.02 * k);
    }
    // Steps on every tick, recorded or not, so that the tick object goes through the whole
    // sequence between two recorded entries.
    const SimControl::SimRecord rec = tick.step(0.02 * k);
    const auto want = expected.find(k);
    if (want == expected.end())
      continue;
    // The order of these values, and of those appended below, has to match the order in the
    // recording.
    std::vector<double> got{rec.answered ? 1.0 : 0.0, static_cast<double>(rec.answer.error_code),
                            rec.answer.steer,         rec.answer.accel,
                            rec.steer_command,        rec.accel_command};
    // Summing x, y and yaw over all points reduces the reference and the prediction to three
    // numbers each; their sizes are compared alongside.
    double s[3] = {0.0, 0.0, 0.0}, q[3] = {0.0, 0.0, 0.0};
    for (const auto& p : tick.track())
    {
      s[0] += p.x;
      s[1] += p.y;
      s[2] += p.yaw;
    }
    for (const auto& p : tick.prediction())
    {
      q[0] += p.x;
      q[1] += p.y;
      q[2] += p.yaw;
    }
    got.insert(got.end(), {static_cast<double>(tick.track().size()), s[0], s[1], s[2],
                           static_cast<double>(tick.prediction().size()), q[0], q[1], q[2]});
    ReplayFile::expectSame(want->second, got, false, k);
    ++compared;
  }
  // An entry whose tick was never reached, for instance one beyond the last input, leaves the
  // count short and fails here.
  EXPECT_EQ(compared, static_cast<int>(expected.size()));
}
}  // namespace
