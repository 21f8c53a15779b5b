// The bench NMPC tick and the pure-pursuit tick against a scripted drive
// along test_c.txt, the pure-pursuit path fed to the NMPC tick as the bench
// does: their commands, errors and goal are those the nodes' ticks gave
// before they became objects (test/tick_replay/{pursuit,bench}_builtin.txt).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <node_common/bench_track_file.h>
#include "bench_tick.h"
#include "pursuit_tick.h"
#include "replay_file.h"
#include "scratch_directory.h"
#include "scripted_drive.h"

namespace
{
using VehicleWork::BenchRecord;
using VehicleWork::PursuitRecord;

// Returns a separate planner per call. Each tick needs its own, since the nearest point found
// along the track is kept in the planner. EXPECT is used because ASSERT cannot return from a
// function with a result; a failed load is reported and the planner is returned anyway.
PathPlanner::Planner loadTrack(double v_target)
{
  PathPlanner::Planner planner;
  EXPECT_TRUE(BenchTrack::loadTrackFile(TEST_C_TRACK, v_target, &planner));
  return planner;
}

// Flattens one pursuit step into the row the recording is compared with, so the order of the
// numbers has to match the recorded columns. The trajectory enters as its size and its sums of x,
// y and yaw, which keeps the row short while a shift of a single pose still changes a sum.
std::vector<double> pursuitNumbers(const PursuitRecord& rec, const VehicleWork::PursuitTick& tick, int target_after)
{
  double s[3] = {0.0, 0.0, 0.0};
  for (const auto& p : tick.trajectory())
  {
    s[0] += p.x;
    s[1] += p.y;
    s[2] += p.yaw;
  }
  const int command = rec.command == PursuitRecord::Command::sent         ? 1
                      : rec.command == PursuitRecord::Command::not_finite ? 2
                                                                          : 0;
  // The steering value counts only when a command was sent. In the other cases 0.0 stands in, so a
  // value that is not finite never reaches the comparison.
  return {static_cast<double>(rec.published_from),
          static_cast<double>(target_after),
          static_cast<double>(command),
          command == 1 ? rec.steer_command : 0.0,
          static_cast<double>(tick.trajectory().size()),
          s[0],
          s[1],
          s[2],
          tick.planner().nearest_t_,
          rec.goal_distance};
}

// The two commands are rounded to float and back, so they are compared at single precision, while
// the errors and the raw steering angle keep full double precision. The order again has to match
// the recorded columns.
std::vector<double> benchNumbers(const BenchRecord& rec, const VehicleWork::BenchTick& tick)
{
  return {rec.state.v_x,
          rec.state.v_y,
          rec.e_psi,
          rec.e_y,
          rec.raw_steer,
          static_cast<double>(rec.solver_code),
          rec.non_finite ? 1.0 : 0.0,
          static_cast<double>(static_cast<float>(rec.steer_command)),
          static_cast<double>(static_cast<float>(rec.speed_command)),
          tick.planner().nearest_t_,
          rec.goal_distance};
}

TEST(BenchTickReplay, ScriptedDriveGivesTheRecordedCommands)
{
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  const auto pursuit_expected = ReplayFile::read(PURSUIT_REPLAY);
  const auto bench_expected = ReplayFile::read(BENCH_REPLAY);
  // An empty recording would let the loop compare nothing and the final count agree at 0, so a
  // minimum size is required first.
  ASSERT_GT(pursuit_expected.size(), 200u);
  ASSERT_GT(bench_expected.size(), 200u);
  const VehicleWork::PursuitConfig pursuit_config;
  const VehicleWork::BenchConfig bench_config;
  VehicleWork::PursuitTick pursuit(pursuit_config, loadTrack(pursuit_config.v_target));
  VehicleWork::BenchTick bench(bench_config, loadTrack(bench_config.v_target));

  const auto inputs = ScriptedDrive::drive(ScriptedDrive::readPoints(TEST_C_TRACK), 1.0, 1.0, 0.02, 3000);
  bool pursuit_runs = true, bench_runs = true;
  int compared = 0;
  for (int k = 0; k < static_cast<int>(inputs.size()) && (pursuit_runs || bench_runs); ++k)
  {
    const ScriptedDrive::Input& in = inputs[k];
    // The tick times wobble by up to 4 ms around the 0.02 s grid, giving steps of roughly 17 to 23
    // ms. They still always increase.
    const double now = 0.02 * k + 0.004 * std::sin(0.7 * k);
    // Ticks 0 and 1 never get a pose, so both objects are also run through their waiting branch.
    if (in.has_pose && k >= 2)  // the pose topics carry float32
    {
      pursuit.onPose(static_cast<float>(in.x), static_cast<float>(in.y), static_cast<float>(in.yaw), now);
      bench.onPose(static_cast<float>(in.x), static_cast<float>(in.y), static_cast<float>(in.yaw), now);
    }
    bool path_sent = false;
    std::vector<PathPlanner::PoseStamped> path;
    if (pursuit_runs)
    {
      // Ticks missing from the recording are still stepped, because later results depend on them;
      // they are just not compared.
      const auto want = pursuit_expected.find(k);
      if (!pursuit.poseComplete())
      {
        if (want != pursuit_expected.end())
          ReplayFile::expectSame(want->second, {}, false, k, "waiting");
      }
      else
      {
        const PursuitRecord rec = pursuit.step(now);
        ASSERT_TRUE(rec.has_trajectory);
        // The tick that reaches the goal is still compared below, and pursuit is not stepped after
        // it.
        pursuit_runs = !rec.goal_reached;
        if (rec.target_inside)
        {
          path_sent = true;
          path.assign(pursuit.trajectory().begin() + rec.published_from, pursuit.trajectory().end());
        }
        if (want != pursuit_expected.end())
          ReplayFile::expectSame(want->second, pursuitNumbers(rec, pursuit, rec.target_after), rec.goal_reached, k);
      }
      compared += want != pursuit_expected.end();
    }
    // This sits between the two steps so that the bench works on the path made in the same tick.
    // Every fifth path is dropped (k = 2, 7, 12, ...), which makes the bench go on with what it
    // had; at k = 2 it has not been given any path yet.
    if (path_sent && k % 5 != 2)
      bench.onPath(path, now);
    if (bench_runs)
    {
      const auto want = bench_expected.find(k);
      if (!bench.poseComplete())
      {
        if (want != bench_expected.end())
          ReplayFile::expectSame(want->second, {}, false, k, "waiting");
      }
      else
      {
        const BenchRecord rec = bench.step(now);
        bench_runs = !rec.goal_reached;
        // Without a track just the two state speeds are compared, under the "notrack" label.
        if (want != bench_expected.end())
          ReplayFile::expectSame(
              want->second,
              rec.has_track ? benchNumbers(rec, bench) : std::vector<double>{rec.state.v_x, rec.state.v_y},
              rec.goal_reached, k, rec.has_track ? "" : "notrack");
      }
      compared += want != bench_expected.end();
    }
  }
  EXPECT_FALSE(pursuit_runs);
  EXPECT_FALSE(bench_runs);
  // Each recorded tick has to be visited exactly once. A goal reached too early would leave later
  // rows uncounted and fail here.
  EXPECT_EQ(compared, static_cast<int>(pursuit_expected.size() + bench_expected.size()));
}
}  // namespace
