// Every setup driven at simulated time over several tracks: today's
// behaviour of the built-in controllers, and the loop's determinism.
#include <closed_loop/vehicle_setups.h>

#include "run_test_support.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace closed_loop_test;

// Pure pursuit drives the bench within a few centimetres of each closed
// track and ends at its goal.
TEST(PursuitBench, FollowsEachLapWithinAFewCentimetres)
{
  InScratchDirectory scratch;
  for (const std::string& track : {kTestC, kOval})
  {
    SCOPED_TRACE(track);
    closed_loop::BenchSetup setup;
    setup.track_file = track;
    setup.pursuit_drives = true;
    setup.car = carAtStart(track, 50.0);
    const closed_loop::Run r = closed_loop::runBenchSetup(setup);
    print("pursuit", track, r);
    const closed_loop::Figures& f = r.figures;
    EXPECT_TRUE(f.goal_reached);
    EXPECT_LT(f.rms_distance_m, 0.03);
    EXPECT_LT(f.max_distance_m, 0.1);
    EXPECT_GT(f.share_driven, 0.95);
    EXPECT_EQ(f.non_finite_commands, 0);
    // One lap at 1 m/s: the track's length in seconds, give or take the start.
    EXPECT_NEAR(f.goal_time_s, f.track_length_m / 1.0, 0.15 * f.track_length_m);
  }
}

// On an open track pure pursuit follows the track to near its end, but its
// reference wraps to the track's start there, so it turns away and misses the
// goal: today's behaviour, pinned so that a change shows.
TEST(PursuitBench, OnAnOpenTrackTurnsAwayBeforeTheEnd)
{
  InScratchDirectory scratch;
  closed_loop::BenchSetup setup;
  setup.track_file = kSCurve;
  setup.pursuit_drives = true;
  setup.car = carAtStart(kSCurve, 50.0);
  setup.limits.max_time_s = 40.0;
  const closed_loop::Run r = closed_loop::runBenchSetup(setup);
  print("pursuit", kSCurve, r);
  EXPECT_FALSE(r.figures.goal_reached);
  // Within a few centimetres for the first 12 s (about 12 m of the 16 m track).
  double early_max = 0.0;
  for (const closed_loop::TracePoint& p : r.trace)
    if (p.t < 12.0)
      early_max = std::fmax(early_max, p.distance);
  EXPECT_LT(early_max, 0.1);
  EXPECT_GT(r.figures.max_distance_m, 1.0);
}

// The built-in bench NMPC (two-step horizon) leaves each track; only its
// determinism is pinned here, not how it drives.
TEST(NmpcBench, SameSettingsSameRunDifferentNoiseAnotherRun)
{
  InScratchDirectory scratch;
  for (const std::string& track : {kTestC, kOval, kSCurve})
  {
    SCOPED_TRACE(track);
    closed_loop::BenchSetup setup;
    setup.track_file = track;
    setup.car = carAtStart(track, 50.0);
    setup.car.noise.position_stddev = 0.01;
    setup.car.noise.yaw_stddev = 0.01;
    setup.car.noise.seed = 3;
    setup.limits.max_time_s = 20.0;
    const closed_loop::Run first = closed_loop::runBenchSetup(setup);
    print("nmpc bench", track, first);
    EXPECT_TRUE(sameTrace(first, closed_loop::runBenchSetup(setup)));
    EXPECT_EQ(first.figures.non_finite_commands, 0);
    EXPECT_EQ(first.figures.controller_ticks, 976);  // 0.5 s to 20 s at 50 Hz
    setup.car.noise.seed = 4;
    EXPECT_FALSE(sameTrace(first, closed_loop::runBenchSetup(setup)));
  }
}

// The car's setup with the built-in on-vehicle NMPC, the status node's
// estimate and the relay: deterministic for a seed. How it drives is not
// pinned (it leaves the track; see the tracking profile).
TEST(VehicleSetup, SameSettingsSameRunDifferentNoiseAnotherRun)
{
  InScratchDirectory scratch;
  for (const std::string& track :
       kSanitizerBuild ? std::vector<std::string>{kTestC} : std::vector<std::string>{kTestC, kOval, kSCurve})
  {
    SCOPED_TRACE(track);
    closed_loop::VehicleSetup setup;
    setup.track_file = track;
    setup.car = carAtStart(track, 50.0);
    setup.controller.initial_x = setup.car.x;
    setup.controller.initial_y = setup.car.y;
    setup.controller.initial_yaw = setup.car.yaw;
    setup.car.noise.position_stddev = 0.01;
    setup.car.noise.yaw_stddev = 0.01;
    setup.car.noise.seed = 5;
    setup.limits.max_time_s = 10.0;
    const closed_loop::Run first = closed_loop::runVehicleSetup(setup);
    print("vehicle", track, first);
    EXPECT_TRUE(sameTrace(first, closed_loop::runVehicleSetup(setup)));
    EXPECT_EQ(first.figures.non_finite_commands, 0);
    EXPECT_EQ(first.figures.controller_ticks, 476);  // 0.5 s to 10 s at 50 Hz
    setup.controller.model_noise_seed = 2;
    EXPECT_FALSE(sameTrace(first, closed_loop::runVehicleSetup(setup)));
  }
}
}  // namespace
