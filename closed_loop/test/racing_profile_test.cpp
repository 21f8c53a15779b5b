// The racing profile (vehicle_work/config/nmpc_vehicle_node/racing.yaml, read
// as the node reads its private parameters) in closed loop at simulated
// time, pose noise 0.01 m / 0.01 rad, three seeds per track, on the
// conservative car and on the default one: within 5 cm of the track at every
// tick, the goal (or the laps) reached, every command finite, no safety
// stop, and within 12 % of the time the ideal profile takes (the whole grip,
// no jerk limit). A hairpin tighter than the car turns is driven at the
// profile's speed within 0.3 m, with the warning that says so.
#include <closed_loop/vehicle_setups.h>

#include "run_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <closed_loop/racing_figures.h>
#include <node_support/profile_file.h>
#include <vehicle_sim/car_variants.h>
#include <vehicle_work/vehicle_params.h>

namespace
{
using namespace closed_loop_test;

const std::string kRacingProfile = std::string(VEHICLE_WORK_CONFIG) + "/nmpc_vehicle_node/racing.yaml";

VehicleWork::VehicleConfig racing()
{
  VehicleWork::VehicleConfig config;
  ProfileFile::Entries entries;
  std::string error;
  if (!ProfileFile::read(kRacingProfile, &entries, &error) ||
      !ProfileFile::apply(
          entries, [&config](auto&& visit) { VehicleWork::visitVehicleParams(&config, visit); }, &error))
    throw std::runtime_error(error);
  return config;
}

struct RaceResult
{
  closed_loop::Run run;
  double ideal_s;   // the ideal profile's time over the same stretch
  double driven_s;  // from the controller's start to the goal
};

RaceResult race(const std::string& track, const std::string& car, unsigned seed,
                const VehicleWork::VehicleConfig& controller)
{
  closed_loop::VehicleSetup setup;
  setup.track_file = track;
  setup.controller = controller;
  if (!vehicle_sim::carByName(car, &setup.car_model))
    throw std::runtime_error("no car " + car);
  setup.car = carAtStart(track, 50.0);
  setup.car.noise.position_stddev = 0.01;
  setup.car.noise.yaw_stddev = 0.01;
  setup.car.noise.seed = seed;
  setup.controller.initial_x = setup.car.x;
  setup.controller.initial_y = setup.car.y;
  setup.controller.initial_yaw = setup.car.yaw;
  setup.limits.on_track_distance_m = 0.3;
  setup.limits.max_time_s = 300.0;
  closed_loop::IdealDrive ideal;
  std::string why;
  if (!closed_loop::idealDrive(track, controller, &ideal, &why))
    throw std::runtime_error(why);
  RaceResult r{closed_loop::runVehicleSetup(setup), ideal.time_s, 0.0};
  r.driven_s = r.run.figures.goal_time_s - setup.limits.controller_start_s;
  return r;
}

void report(const std::string& what, const std::string& track, const RaceResult& r)
{
  print(what.c_str(), track, r.run);
  std::fprintf(stderr, "  time %.2f s against the ideal %.2f s (%+.1f %%), safety stops %d, laps %zu\n", r.driven_s,
               r.ideal_s, 100.0 * (r.driven_s / r.ideal_s - 1.0), r.run.figures.safety_stops,
               r.run.figures.lap_times_s.size());
}

struct Race
{
  std::string track;
  std::string car;
  double grip_fraction;
  double lateral_jerk;  // m/s^3
  int laps;
};

class RacingVehicle : public testing::TestWithParam<Race>
{
};

TEST_P(RacingVehicle, FastWithinFiveCentimetres)
{
  InScratchDirectory scratch;
  const Race c = GetParam();
  VehicleWork::VehicleConfig controller = racing();
  controller.profile.grip_fraction = c.grip_fraction;
  controller.profile.lateral_jerk = c.lateral_jerk;
  controller.laps = c.laps;
  for (unsigned seed : {1u, 2u, 3u})
  {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const RaceResult r = race(c.track, c.car, seed, controller);
    report("racing " + c.car + " f=" + std::to_string(c.grip_fraction) + " seed " + std::to_string(seed), c.track, r);
    const closed_loop::Figures& f = r.run.figures;
    EXPECT_TRUE(f.goal_reached);
    EXPECT_EQ(f.non_finite_commands, 0);
    EXPECT_EQ(f.safety_stops, 0);
    EXPECT_LE(f.max_distance_m, 0.05);
    EXPECT_LE(r.driven_s, 1.12 * r.ideal_s);
  }
}

const std::string kTracks = std::string(TEST_TRACKS);

// The racing profile's limits (f = 0.9, j_max = 25 m/s^3) on the
// conservative car; the default car's 286 deg/s servo takes the flips of
// curvature faster (j_max = 35 m/s^3). ./run test drives the short tracks;
// RACING_FULL_TABLE=1 adds the scaled racetrack (230 m a lap).
std::vector<Race> races()
{
  if (kSanitizerBuild)
    return {{kTracks + "/lap_1m_bends_closed.txt", "conservative", 0.9, 25.0, 1}};
  std::vector<std::string> tracks{"lap_1m_bends_closed", "s_curve_1m2", "figure8_1m5", "mixed_lap"};
  if (std::getenv("RACING_FULL_TABLE") != nullptr)
    tracks.push_back("racetrack01_scaled");
  std::vector<Race> all;
  for (const auto& car : {std::make_pair("conservative", 25.0), std::make_pair("default", 35.0)})
    for (const std::string& track : tracks)
      all.push_back(
          {kTracks + "/" + track + ".txt", car.first, 0.9, car.second, track == "lap_1m_bends_closed" ? 2 : 1});
  return all;
}

std::string raceName(const testing::TestParamInfo<Race>& info)
{
  std::string name = info.param.track.substr(info.param.track.rfind('/') + 1);
  return name.substr(0, name.find('.')) + "_" + info.param.car;
}

INSTANTIATE_TEST_SUITE_P(Tracks, RacingVehicle, testing::ValuesIn(races()), raceName);

// Largest angle between the car's heading and its direction of travel over
// a run (rad): a spinning car slides sideways.
double largestSlip(const closed_loop::Run& run)
{
  double largest = 0.0;
  for (std::size_t i = 1; i < run.trace.size(); ++i)
  {
    const closed_loop::TracePoint &a = run.trace[i - 1], &b = run.trace[i];
    if (std::hypot(b.x - a.x, b.y - a.y) < 1e-3)
      continue;
    const double slip = std::remainder(std::atan2(b.y - a.y, b.x - a.x) - b.yaw, 2.0 * M_PI);
    largest = std::max(largest, std::fabs(slip));
  }
  return largest;
}

// A hairpin of 0.37 m radius, tighter than the car's 0.46 m at full
// steering: the tick warns of it, and the car drives it at the profile's
// speed, without spinning (never more than 0.3 rad between its heading and
// its travel) and within 0.3 m of the track.
TEST(RacingHairpin, TighterThanTheCarTurnsWarnedAndDrivenInTheBand)
{
  InScratchDirectory scratch;
  const std::string track = kTracks + "/hairpin_0m37.txt";
  const VehicleWork::VehicleConfig controller = racing();
  {
    PathPlanner::Planner planner;
    ASSERT_EQ(VehicleWork::loadVehicleTrack(track, &planner, controller.resample_spacing, controller.drive_loops),
              VehicleWork::TrackLoad::ok);
    const VehicleWork::VehicleTick tick(controller, std::move(planner));
    EXPECT_NE(tick.warning().find("tighter than the car can turn"), std::string::npos) << tick.warning();
  }
  for (const char* car : {"conservative", "default"})
    for (unsigned seed : {1u, 2u, 3u})
    {
      SCOPED_TRACE(std::string(car) + " seed " + std::to_string(seed));
      const RaceResult r = race(track, car, seed, controller);
      report(std::string("racing hairpin ") + car, track, r);
      const closed_loop::Figures& f = r.run.figures;
      EXPECT_TRUE(f.goal_reached);
      EXPECT_LE(f.max_distance_m, 0.3);
      EXPECT_LE(largestSlip(r.run), 0.3);
      EXPECT_EQ(f.non_finite_commands, 0);
      EXPECT_LE(r.driven_s, 1.3 * r.ideal_s);
    }
}
}  // namespace
