// The on-vehicle node's tick alone, as the node runs without any pose source:
// it drives its own vehicle model from the built-in pose along test_c.txt,
// stepped at its 50 Hz at simulated time (deterministic: the model noise is
// seeded). Its model leaves the 0.5 m band around the track for a stretch of
// the lap, so it has not driven the lap on the track and declares no goal.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <controller_nmpc_real/vehicle_tick.h>
#include <gtest/gtest.h>

#include "run_test_support.h"

namespace
{
using namespace closed_loop_test;

TEST(VehicleSelfDriving, DrivesTheLapButOffTheBandForAStretchSoNoGoal)
{
  InScratchDirectory scratch;
  PathPlanner::Planner planner;
  ASSERT_EQ(VehicleWork::loadVehicleTrack(kTestC, &planner), VehicleWork::TrackLoad::ok);
  VehicleWork::VehicleConfig config;
  config.solver.verbose = false;  // its output is all it changes
  VehicleWork::VehicleTick tick(config, std::move(planner));
  const std::vector<closed_loop::Point> points = closed_loop::readTrackPoints(kTestC);
  const closed_loop::TrackMeasure track(points);
  const closed_loop::Point end = points.back();

  // A lap of the model takes about 67 s; the node starts after its 0.5 s
  // pause. The sanitizer build checks the commands of the first 20 s only.
  const int ticks = static_cast<int>((kSanitizerBuild ? 20.0 : 80.0) * config.loop_rate);
  int lap_end = -1;
  int off_band = 0;
  double largest = 0.0;
  for (int k = 0; k < ticks; ++k)
  {
    const VehicleWork::VehicleRecord rec = tick.step(0.5 + k / config.loop_rate);
    // Every command finite. Without steering feedback the measured angle
    // stays 0, and the first move of every solve lies within
    // max_steer_rate * dt = 10 degrees of it (0.2 degree allowed for the
    // solver's tolerance). No stop command: every speed is v_target.
    ASSERT_TRUE(std::isfinite(rec.speed_command) && std::isfinite(rec.steer_deg)) << "tick " << k;
    ASSERT_LE(std::fabs(rec.steer_deg), 10.2) << "tick " << k;
    ASSERT_EQ(rec.speed_command, config.v_target) << "tick " << k;
    ASSERT_FALSE(rec.goal_reached) << "a goal at tick " << k;
    if (lap_end >= 0)
      continue;
    // The first lap: up to the first pose, after the first 1000, within
    // 1.3 m of the track's end.
    const double d = track.nearest(rec.x, rec.y).distance;
    largest = std::max(largest, d);
    off_band += d > 0.5;
    if (k >= 1000 && std::hypot(rec.x - end.x, rec.y - end.y) < 1.3)
      lap_end = k;
  }
  std::printf("self-driving: lap to tick %d, largest %.3f m from the track, %d ticks beyond 0.5 m\n", lap_end, largest,
              off_band);
  if (kSanitizerBuild)
    return;
  ASSERT_GE(lap_end, 0) << "the model did not come to the track's end";
  // The bound fails a car that leaves for another part of the lap (its
  // bends have 3.7 m radius, its straights lie 7.7 m and 11 m apart).
  EXPECT_LT(largest, 6.5);
  EXPECT_GT(off_band, 100);
}
}  // namespace
