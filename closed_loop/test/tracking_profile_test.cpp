// The tracking profiles (vehicle_work/config/*/tracking.yaml, read as the
// nodes read their private parameters) in closed loop at simulated time,
// with the profiles' model noise and 0.01 m / 0.01 rad of pose noise; figures
// from the car's true state.
#include <closed_loop/vehicle_setups.h>

#include "run_test_support.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <node_support/profile_file.h>
#include <vehicle_sim/car_variants.h>
#include <vehicle_work/bench_params.h>
#include <vehicle_work/vehicle_params.h>

namespace
{
using namespace closed_loop_test;

const std::string kConfig = std::string(VEHICLE_WORK_CONFIG);

template <class Config, class VisitAll>
Config fromProfile(const std::string& file, VisitAll visit_all)
{
  Config config;
  ProfileFile::Entries entries;
  std::string error;
  if (!ProfileFile::read(file, &entries, &error) || !ProfileFile::apply(entries, visit_all(&config), &error))
    throw std::runtime_error(error);
  return config;
}

VehicleWork::VehicleConfig vehicleTracking()
{
  return fromProfile<VehicleWork::VehicleConfig>(
      kConfig + "/nmpc_vehicle_node/tracking.yaml",
      [](auto* c) { return [c](auto&& visit) { VehicleWork::visitVehicleParams(c, visit); }; });
}

VehicleWork::BenchConfig benchTracking()
{
  return fromProfile<VehicleWork::BenchConfig>(
      kConfig + "/nmpc_bench_node/tracking.yaml",
      [](auto* c) { return [c](auto&& visit) { VehicleWork::visitBenchParams(c, visit); }; });
}

vehicle_sim::PoseNoiseParams poseNoise()
{
  vehicle_sim::PoseNoiseParams n;
  n.position_stddev = 0.01;
  n.yaw_stddev = 0.01;
  n.seed = 1;
  return n;
}

// The car's setup with the tracking profile at `speed` on the named car, the
// car and the controller starting at the track's first point, heading along it.
closed_loop::Run driveVehicle(const std::string& track, double speed, const std::string& car)
{
  closed_loop::VehicleSetup setup;
  setup.track_file = track;
  if (!vehicle_sim::carByName(car, &setup.car_model))
    throw std::runtime_error("no car " + car);
  setup.controller = vehicleTracking();
  setup.controller.v_target = speed;
  setup.car = carAtStart(track, 50.0);
  setup.car.noise = poseNoise();
  setup.controller.initial_x = setup.car.x;
  setup.controller.initial_y = setup.car.y;
  setup.controller.initial_yaw = setup.car.yaw;
  setup.limits.on_track_distance_m = 0.3;
  return closed_loop::runVehicleSetup(setup);
}

closed_loop::Run driveBench(const std::string& track, bool pursuit_drives)
{
  closed_loop::BenchSetup setup;
  setup.track_file = track;
  setup.pursuit_drives = pursuit_drives;
  if (!pursuit_drives)
    setup.nmpc = benchTracking();
  setup.car = carAtStart(track, 50.0);
  setup.car.noise = poseNoise();
  setup.limits.on_track_distance_m = 0.3;
  return closed_loop::runBenchSetup(setup);
}

// The pose source freezes 6 s into test_c.txt and never comes back, with the
// tracking profile's stops on and with them off. Between poses the node's
// own model drives on along the track; before, it drove to the end and the
// run ended "at the goal" (with the stops on, while the car stood still).
// Progress counts only measured positions now: no goal, and with the stops
// on the car stays at speed 0 to the end of the run.
TEST(TrackingVehicleFaults, PoseSourceFrozenMidTrackIsNeverAGoal)
{
  InScratchDirectory scratch;
  const double kFrozenAt = 6.0, kRunFor = 70.0;  // the model alone reaches the end within 50 s
  for (bool stops : {true, false})
  {
    SCOPED_TRACE(stops ? "stops on" : "stops off");
    closed_loop::VehicleSetup setup;
    setup.track_file = kTestC;
    setup.controller = vehicleTracking();
    if (!stops)
      setup.controller.safety = VehicleWork::SafetyConfig();
    setup.car = carAtStart(kTestC, 50.0);
    setup.controller.initial_x = setup.car.x;
    setup.controller.initial_y = setup.car.y;
    setup.controller.initial_yaw = setup.car.yaw;
    setup.limits.max_time_s = kRunFor;
    setup.faults.pose_silent_from_s = kFrozenAt;
    setup.faults.pose_silent_until_s = 1e9;
    const closed_loop::Run r = closed_loop::runVehicleSetup(setup);
    print("pose frozen", kTestC, r);
    EXPECT_FALSE(r.figures.goal_reached) << "goal declared " << r.figures.goal_time_s << " s in";
    EXPECT_GE(r.figures.duration_s, kRunFor - 1e-6) << "the run ends by its time limit, not by a goal";
    if (!stops)
      continue;
    int moving = 0;
    for (const closed_loop::TracePoint& p : r.trace)
      if (p.t > kFrozenAt + 0.3 && p.speed_command != 0.0)
        ++moving;
    EXPECT_EQ(moving, 0) << "a command moved the car without a pose";
  }
}

const std::string kLap = std::string(TEST_TRACKS) + "/lap_1m_bends.txt";
const std::string kSBends = std::string(TEST_TRACKS) + "/s_curve_1m2.txt";
const std::string kHairpin = std::string(TEST_TRACKS) + "/hairpin_0m8.txt";

struct Lap
{
  std::string track;
  double speed;
  std::string car;  // vehicle_sim/car_variants.h
};

class TrackingVehicle : public testing::TestWithParam<Lap>
{
};

// The goal after at least 90 % of the track driven within 0.3 m; within
// 1 cm RMS and 3 cm at most at 0.6 m/s, 2 cm RMS at any speed; never a
// command that is not finite. The same bounds on today's car and on the
// conservative one (its slower servo costs most at 1.5 m/s: about twice the
// RMS in the S-curve and the hairpin).
TEST_P(TrackingVehicle, ReachesTheGoalOnTheTrack)
{
  InScratchDirectory scratch;
  const Lap lap = GetParam();
  const closed_loop::Run r = driveVehicle(lap.track, lap.speed, lap.car);
  print(("tracking vehicle, " + lap.car + " car, " + std::to_string(lap.speed)).c_str(), lap.track, r);
  const closed_loop::Figures& f = r.figures;
  EXPECT_TRUE(f.goal_reached);
  EXPECT_GE(f.share_driven, 0.9);
  EXPECT_EQ(f.non_finite_commands, 0);
  if (lap.speed <= 0.6)
  {
    EXPECT_LE(f.rms_distance_m, 0.01);
    EXPECT_LE(f.max_distance_m, 0.03);
  }
  EXPECT_LE(f.rms_distance_m, 0.02);
}

std::vector<Lap> laps()
{
  if (kSanitizerBuild)
    return {{kLap, 0.6, "default"}, {kHairpin, 1.5, "default"}, {kHairpin, 1.5, "conservative"}};
  std::vector<Lap> all;
  for (const std::string& car : vehicle_sim::carNames())
    for (const std::string& track : {kTestC, kLap, kSBends, kHairpin})
      for (double speed : {0.6, 1.0, 1.5})
        all.push_back({track, speed, car});
  return all;
}

std::string lapName(const testing::TestParamInfo<Lap>& info)
{
  std::string name = info.param.track.substr(info.param.track.rfind('/') + 1);
  name = name.substr(0, name.find('.'));
  return name + "_at_" + std::to_string(static_cast<int>(info.param.speed * 10 + 0.5)) + "dm_s_" + info.param.car +
         "_car";
}

INSTANTIATE_TEST_SUITE_P(TracksAndSpeeds, TrackingVehicle, testing::ValuesIn(laps()), lapName);

// The bench with the tracking profile: at most a third of pure pursuit's RMS
// on the same track and bench.
TEST(TrackingBench, AThirdOfPurePursuitsRms)
{
  InScratchDirectory scratch;
  const std::vector<std::string> tracks =
      kSanitizerBuild ? std::vector<std::string>{kLap} : std::vector<std::string>{kTestC, kLap, kSBends, kHairpin};
  for (const std::string& track : tracks)
  {
    SCOPED_TRACE(track);
    const closed_loop::Run nmpc = driveBench(track, false);
    const closed_loop::Run pursuit = driveBench(track, true);
    print("tracking bench", track, nmpc);
    print("pursuit bench", track, pursuit);
    EXPECT_TRUE(nmpc.figures.goal_reached);
    EXPECT_GE(nmpc.figures.share_driven, 0.9);
    EXPECT_EQ(nmpc.figures.non_finite_commands, 0);
    EXPECT_LE(nmpc.figures.rms_distance_m, pursuit.figures.rms_distance_m / 3.0);
  }
}
}  // namespace
