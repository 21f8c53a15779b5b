// The simulator setup driven at simulated time: today's behaviour of the
// built-in MPC, and the loop's determinism.
#include <closed_loop/sim_setup.h>

#include <fstream>

#include <gtest/gtest.h>

#include "run_test_support.h"

namespace
{
using namespace closed_loop_test;

// The simulator MPC on racetrack01.txt at 2 m/s: within a few centimetres of
// the track, deterministic for a seed.
TEST(SimSetup, FollowsTheRacetrackWithinAFewCentimetres)
{
  InScratchDirectory scratch;
  closed_loop::SimSetup setup;
  setup.track_file = kRacetrack;
  setup.limits.max_time_s = 30.0;
  const closed_loop::Run r = closed_loop::runSimSetup(setup);
  print("sim", kRacetrack, r);
  const closed_loop::Figures& f = r.figures;
  EXPECT_FALSE(f.goal_reached);  // the simulator setup has no goal
  EXPECT_LT(f.rms_distance_m, 0.02);
  EXPECT_LT(f.max_distance_m, 0.06);
  EXPECT_EQ(f.non_finite_commands, 0);
  // 30 s at about 2 m/s.
  EXPECT_NEAR(f.share_driven * f.track_length_m, 58.0, 6.0);
}

// The same controller on a track of our own in metres (scale 1): a lap of the
// oval at 2 m/s. The simulator's planner reads "x,y" lines.
TEST(SimSetup, FollowsTheOvalWithinAFewCentimetres)
{
  InScratchDirectory scratch;
  {
    std::ofstream commas("oval_commas.txt");
    for (const closed_loop::Point& p : closed_loop::readTrackPoints(kOval))
      commas << p.x << ',' << p.y << '\n';
  }
  closed_loop::SimSetup setup;
  setup.track_file = "oval_commas.txt";
  setup.controller.track_scale = 1.0;
  setup.limits.max_time_s = 12.0;
  const closed_loop::Run r = closed_loop::runSimSetup(setup);
  print("sim", kOval, r);
  const closed_loop::Figures& f = r.figures;
  EXPECT_LT(f.rms_distance_m, 0.05);
  EXPECT_LT(f.max_distance_m, 0.15);
  EXPECT_EQ(f.non_finite_commands, 0);
  EXPECT_GT(f.share_driven, 0.9);
}

TEST(SimSetup, SameSettingsSameRunDifferentNoiseAnotherRun)
{
  InScratchDirectory scratch;
  closed_loop::SimSetup setup;
  setup.track_file = kRacetrack;
  setup.limits.max_time_s = 5.0;
  setup.car.noise.position_stddev = 0.01;
  setup.car.noise.yaw_stddev = 0.01;
  const closed_loop::Run first = closed_loop::runSimSetup(setup);
  EXPECT_TRUE(sameTrace(first, closed_loop::runSimSetup(setup)));
  setup.car.noise.seed = 9;
  EXPECT_FALSE(sameTrace(first, closed_loop::runSimSetup(setup)));
}
}  // namespace
