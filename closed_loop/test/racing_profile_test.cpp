// The racing profile (vehicle_work/config/nmpc_vehicle_node/racing.yaml, read
// as the node reads its private parameters) in closed loop at simulated
// time, pose noise 0.01 m / 0.01 rad, three seeds per track: within 5 cm of
// the track at every tick, the goal reached, every command finite, no safety
// stop, and within 12 % of the time the ideal profile takes (the whole grip,
// no jerk limit).
#include <closed_loop/vehicle_setups.h>

#include "run_test_support.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <closed_loop/racing_figures.h>
#include <controller_nmpc_real/vehicle_params.h>
#include <node_support/profile_file.h>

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

RaceResult race(const std::string& track, unsigned seed, const VehicleWork::VehicleConfig& controller)
{
  closed_loop::VehicleSetup setup;
  setup.track_file = track;
  setup.controller = controller;
  setup.car = carAtStart(track, 50.0);
  setup.car.noise.position_stddev = 0.01;
  setup.car.noise.yaw_stddev = 0.01;
  setup.car.noise.seed = seed;
  setup.controller.initial_x = setup.car.x;
  setup.controller.initial_y = setup.car.y;
  setup.controller.initial_yaw = setup.car.yaw;
  setup.limits.on_track_distance_m = 0.3;
  closed_loop::IdealDrive ideal;
  std::string why;
  if (!closed_loop::idealDrive(track, controller, &ideal, &why))
    throw std::runtime_error(why);
  RaceResult r{closed_loop::runVehicleSetup(setup), ideal.time_s, 0.0};
  r.driven_s = r.run.figures.goal_time_s - setup.limits.controller_start_s;
  return r;
}

struct Race
{
  std::string track;
  double grip_fraction;
};

class RacingVehicle : public testing::TestWithParam<Race>
{
};

TEST_P(RacingVehicle, FastWithinFiveCentimetres)
{
  InScratchDirectory scratch;
  const Race race_case = GetParam();
  VehicleWork::VehicleConfig controller = racing();
  controller.profile.grip_fraction = race_case.grip_fraction;
  for (unsigned seed : {1u, 2u, 3u})
  {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const RaceResult r = race(race_case.track, seed, controller);
    const closed_loop::Figures& f = r.run.figures;
    print(("racing f=" + std::to_string(race_case.grip_fraction) + " seed " + std::to_string(seed)).c_str(),
          race_case.track, r.run);
    std::fprintf(stderr, "  time %.2f s against the ideal %.2f s (%+.1f %%), safety stops %d\n", r.driven_s,
                 r.ideal_s, 100.0 * (r.driven_s / r.ideal_s - 1.0), f.safety_stops);
    EXPECT_TRUE(f.goal_reached);
    EXPECT_GE(f.share_driven, 0.9);
    EXPECT_EQ(f.non_finite_commands, 0);
    EXPECT_EQ(f.safety_stops, 0);
    EXPECT_LE(f.max_distance_m, 0.05);
    EXPECT_LE(r.driven_s, 1.12 * r.ideal_s);
  }
}

std::vector<Race> races()
{
  if (kSanitizerBuild)
    return {{std::string(TEST_TRACKS) + "/lap_1m_bends.txt", 0.8}};
  return {{std::string(TEST_TRACKS) + "/lap_1m_bends.txt", 0.8}, {std::string(TEST_TRACKS) + "/s_curve_1m2.txt", 0.8}};
}

std::string raceName(const testing::TestParamInfo<Race>& info)
{
  std::string name = info.param.track.substr(info.param.track.rfind('/') + 1);
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Tracks, RacingVehicle, testing::ValuesIn(races()), raceName);
}  // namespace
