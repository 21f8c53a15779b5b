// The goal of the three controller ticks at simulated time, poses scripted: a
// car that drives a lap of test_c.txt (a near-closed lap) two metres outside
// the track and then comes to its end has not driven the track and gets no
// goal; the same lap on the track does. Without the on-track rule (progress
// at any distance) the far lap ends as a success: the fault this rule mends.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <closed_loop/quiet_stdout.h>
#include <closed_loop/vehicle_setups.h>
#include <node_common/bench_track_file.h>

#include "run_test_support.h"
#include "scripted_drive.h"

namespace
{
using namespace closed_loop_test;

// The track's points moved `off` metres outward (to the right of a lap
// driven anticlockwise), the offset fading out over the last 8 % of the
// points so that the drive ends at the track's end.
std::vector<ScriptedDrive::Point> outside(const std::vector<ScriptedDrive::Point>& p, double off)
{
  double area = 0.0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    area += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
  const double side = area > 0.0 ? 1.0 : -1.0;
  std::vector<ScriptedDrive::Point> out;
  const size_t fade_from = p.size() * 92 / 100;
  for (size_t i = 0; i < p.size(); ++i)
  {
    const ScriptedDrive::Point& a = p[i > 0 ? i - 1 : i];
    const ScriptedDrive::Point& b = p[i + 1 < p.size() ? i + 1 : i];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double fade = i < fade_from ? 1.0 : double(p.size() - 1 - i) / double(p.size() - 1 - fade_from);
    const double o = side * off * fade / len;
    out.push_back({p[i].x + o * (b.y - a.y), p[i].y - o * (b.x - a.x)});
  }
  return out;
}

std::vector<ScriptedDrive::Input> drive(double off)
{
  const auto points = outside(ScriptedDrive::readPoints(kTestC), off);
  return ScriptedDrive::drive(points, 1.0, 2.0, 0.02, 2500);
}

const double kAnyDistance = std::numeric_limits<double>::infinity();

bool vehicleGoal(double off, double max_track_distance)
{
  VehicleWork::VehicleConfig config;
  config.goal.max_track_distance = max_track_distance;
  config.solver.verbose = false;
  PathPlanner::Planner planner;
  EXPECT_EQ(VehicleWork::loadVehicleTrack(kTestC, &planner), VehicleWork::TrackLoad::ok);
  VehicleWork::VehicleTick tick(config, std::move(planner));
  const auto inputs = drive(off);
  for (size_t k = 0; k < inputs.size(); ++k)
  {
    if (inputs[k].has_pose)
      tick.onPose(inputs[k].x, inputs[k].y, inputs[k].yaw, 0.02 * k);
    if (tick.step(0.02 * k).goal_reached)
      return true;
  }
  return false;
}

// Pure pursuit's goal, and the bench NMPC's on pure pursuit's path.
std::pair<bool, bool> benchGoals(double off, double max_track_distance)
{
  VehicleWork::PursuitConfig pursuit_config;
  VehicleWork::BenchConfig nmpc_config;
  pursuit_config.goal.max_track_distance = nmpc_config.goal.max_track_distance = max_track_distance;
  PathPlanner::Planner a, b;
  EXPECT_TRUE(BenchTrack::loadTrackFile(kTestC, pursuit_config.v_target, &a));
  EXPECT_TRUE(BenchTrack::loadTrackFile(kTestC, nmpc_config.v_target, &b));
  VehicleWork::PursuitTick pursuit(pursuit_config, std::move(a));
  VehicleWork::BenchTick nmpc(nmpc_config, std::move(b));
  bool pursuit_goal = false, nmpc_goal = false;
  const auto inputs = drive(off);
  for (size_t k = 0; k < inputs.size() && !(pursuit_goal && nmpc_goal); ++k)
  {
    const double now = 0.02 * k;
    pursuit.onPose(inputs[k].x, inputs[k].y, inputs[k].yaw, now);
    nmpc.onPose(inputs[k].x, inputs[k].y, inputs[k].yaw, now);
    const VehicleWork::PursuitRecord p = pursuit.step(now);
    pursuit_goal = pursuit_goal || p.goal_reached;
    if (p.has_trajectory && p.target_inside)
      nmpc.onPath({pursuit.trajectory().begin() + p.published_from, pursuit.trajectory().end()}, now);
    nmpc_goal = nmpc_goal || nmpc.step(now).goal_reached;
  }
  return {pursuit_goal, nmpc_goal};
}

TEST(GoalHonesty, ALapDrivenOutsideTheTrackGetsNoGoal)
{
  InScratchDirectory scratch;
  closed_loop::QuietStdout quiet;
  struct Case
  {
    double off, max_track_distance;
    bool goal;
  } cases[] = {
      {0.0, 0.5, true},           // on the track: the goal
      {2.0, 0.5, false},          // two metres outside: no goal
      {2.0, kAnyDistance, true},  // the rule without the on-track condition: a false success
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.off);
    SCOPED_TRACE(c.max_track_distance);
    EXPECT_EQ(vehicleGoal(c.off, c.max_track_distance), c.goal) << "on-vehicle";
    const std::pair<bool, bool> bench = benchGoals(c.off, c.max_track_distance);
    EXPECT_EQ(bench.first, c.goal) << "pure pursuit";
    EXPECT_EQ(bench.second, c.goal) << "bench NMPC";
  }
}
}  // namespace
