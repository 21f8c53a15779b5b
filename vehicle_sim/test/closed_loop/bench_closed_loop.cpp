// The bench in closed loop, started by bench.launch on test_c.txt: with the
// bench NMPC node tracking the pure-pursuit node's path (mode "nmpc"), or
// with the pure-pursuit node driving the bench alone (mode "pursuit").
// Asserted: what the system guarantees (every program up until it ends at
// the goal, every command finite, steering within +-pi/6 as the jump guard
// and the pure-pursuit limit make it). Measured and printed, never bounded:
// goal reached or not, RMS and largest distance of the simulated car from
// the track, how far along the track it came, the largest steering command.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <diagnostic_msgs/DiagnosticArray.h>
#include <gtest/gtest.h>
#include <nav_msgs/Odometry.h>
#include <nav_msgs/Path.h>
#include <ros/package.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>

#include <ros_test_support/bench_nodes.h>
#include "bench_track_distance.h"

namespace
{
using BenchClosedLoop::TrackPoint;

const float kSteerLimit = 0.5235988f;  // pi/6 in single precision, rounded up
const char* const kSimulator = "/simulator_bench";
const char* const kPursuit = "/controller_pure_tracking";
const char* const kNmpc = "/controller_nmpc";

struct Sample
{
  double t;  // s since the first command
  double x, y;
};

std::vector<Sample> gSamples;
std::vector<float> gSteering, gSpeed;
ros::WallTime gFirstCommand;
bool gCommanded = false;
std::size_t gPaths = 0, gShortestPath = 1000, gLongestPath = 0;

void stateCallback(const nav_msgs::Odometry::ConstPtr& m)
{
  if (!gCommanded)
    return;
  gSamples.push_back(
      Sample{(ros::WallTime::now() - gFirstCommand).toSec(), m->pose.pose.position.x, m->pose.pose.position.y});
}
void noteCommand()
{
  if (!gCommanded)
    gFirstCommand = ros::WallTime::now();
  gCommanded = true;
}
void steerCallback(const std_msgs::Float32::ConstPtr& m)
{
  noteCommand();
  gSteering.push_back(m->data);
}
void speedCallback(const std_msgs::Float32::ConstPtr& m)
{
  noteCommand();
  gSpeed.push_back(m->data);
}
void pathCallback(const nav_msgs::Path::ConstPtr& m)
{
  ++gPaths;
  gShortestPath = std::min(gShortestPath, m->poses.size());
  gLongestPath = std::max(gLongestPath, m->poses.size());
}
bool nodeUp(const std::string& name)
{
  std::vector<std::string> nodes;
  if (!ros::master::getNodes(nodes))
    return false;
  return std::find(nodes.begin(), nodes.end(), name) != nodes.end();
}

// The latest "ticks" of each controller's "controller" status on /diagnostics.
std::map<std::string, long> gDiagnosedTicks;
void diagnosticsCallback(const diagnostic_msgs::DiagnosticArray::ConstPtr& m)
{
  for (const auto& s : m->status)
    for (const auto& kv : s.values)
      if (kv.key == "ticks")
        gDiagnosedTicks[s.name] = std::stol(kv.value);
}

TEST(BenchClosedLoop, DrivesTestC)
{
  ros::NodeHandle nh;
  ros::NodeHandle pnh("~");
  std::string mode;
  double drive_seconds = 45.0;
  pnh.param<std::string>("mode", mode, "nmpc");
  pnh.param("drive_seconds", drive_seconds, 45.0);
  ASSERT_TRUE(mode == "nmpc" || mode == "pursuit") << mode;
  const bool nmpc = mode == "nmpc";
  const std::string controller = nmpc ? kNmpc : kPursuit;

  const std::vector<TrackPoint> track =
      BenchClosedLoop::readTrack(ros::package::getPath("vehicle_work") + "/tracks/test_c.txt");
  ASSERT_GT(track.size(), 200u);
  const double length = BenchClosedLoop::trackLength(track);

  ros::Subscriber state_sub = nh.subscribe("/sim/true_state", 100, stateCallback);
  ros::Subscriber steer_sub = nh.subscribe("/steering_angle", 100, steerCallback);
  ros::Subscriber speed_sub = nh.subscribe("/velocity_command", 100, speedCallback);
  BenchTest::NodeLog nmpc_log(nh, kNmpc);
  BenchTest::NodeLog pursuit_log(nh, kPursuit);
  ros::Subscriber path_sub = nh.subscribe("/mpc/path_input", 10, pathCallback);
  ros::Subscriber diagnostics_sub = nh.subscribe("/diagnostics", 100, diagnosticsCallback);

  ASSERT_TRUE(BenchTest::spinUntil([] { return gCommanded; }, 30.0)) << "no command reached the bench";

  // Drive until the controller has ended at its goal or the time is up.
  bool simulator_up = true, pursuit_up = true, controller_up = true;
  double controller_gone_at = -1.0;
  ros::WallTime next_check = ros::WallTime::now();
  const ros::WallTime end = gFirstCommand + ros::WallDuration(drive_seconds);
  while (ros::ok() && ros::WallTime::now() < end)
  {
    ros::spinOnce();
    ros::WallDuration(0.001).sleep();
    if (ros::WallTime::now() < next_check)
      continue;
    next_check += ros::WallDuration(0.5);
    simulator_up = simulator_up && nodeUp(kSimulator);
    pursuit_up = pursuit_up && nodeUp(kPursuit);
    const bool up = nodeUp(controller);
    if (controller_up && !up)
      controller_gone_at = (ros::WallTime::now() - gFirstCommand).toSec();
    controller_up = controller_up && up;
    if (!controller_up && controller_gone_at >= 0.0 &&
        (ros::WallTime::now() - gFirstCommand).toSec() > controller_gone_at + 1.0)
      break;
  }
  BenchTest::spinFor(0.3);
  ASSERT_FALSE(gSamples.empty());

  // Figures.
  double sum2 = 0.0, largest = 0.0, farthest_along = 0.0, largest_at = 0.0;
  for (const Sample& s : gSamples)
  {
    const BenchClosedLoop::TrackDistance d = BenchClosedLoop::distanceToTrack(track, s.x, s.y);
    sum2 += d.distance * d.distance;
    if (d.distance > largest)
    {
      largest = d.distance;
      largest_at = s.t;
    }
    if (d.distance < 0.5)
      farthest_along = std::max(farthest_along, d.along);
  }
  const double rms = std::sqrt(sum2 / static_cast<double>(gSamples.size()));
  const Sample& last = gSamples.back();
  const double to_end = std::hypot(last.x - track.back().x, last.y - track.back().y);
  float largest_steer = 0.0f;
  for (float s : gSteering)
    largest_steer = std::max(largest_steer, std::fabs(s));
  const bool nmpc_goal = nmpc_log.count("Goal reached. Distance to goal: ") > 0;
  const bool goal = nmpc ? nmpc_goal : (!controller_up && to_end < 0.5);

  std::printf("[bench report] mode=%s drove %.1f s (%zu true-state samples)\n", mode.c_str(), last.t, gSamples.size());
  std::printf(
      "[bench report] goal reached: %s%s; controller ended at %.1f s; final distance to the track's end %.3f m\n",
      goal ? "yes" : "no", nmpc && nmpc_goal ? " (\"Goal reached\" logged)" : "", controller_gone_at, to_end);
  std::printf("[bench report] distance from the track: RMS %.3f m, largest %.3f m (at %.1f s)\n", rms, largest,
              largest_at);
  std::printf("[bench report] farthest point along the track within 0.5 m of it: %.2f of %.2f m\n", farthest_along,
              length);
  std::printf("[bench report] commands: %zu steering, %zu speed; largest |steering| %.4f rad\n", gSteering.size(),
              gSpeed.size(), static_cast<double>(largest_steer));
  // The path holds 10 - target_index poses: its length tells how far the
  // pure-pursuit target has moved along the trajectory.
  std::printf("[bench report] paths: %zu, %zu to %zu poses (target_index up to %d); %d out-of-bounds warnings\n",
              gPaths, gShortestPath, gLongestPath, gPaths ? static_cast<int>(10 - gShortestPath) : -1,
              pursuit_log.count("target_index is out of track bounds"));
  if (nmpc)
    std::printf("[bench report] NMPC warnings: %d 'No valid track', %d 'no finite steering answer'\n",
                nmpc_log.count("No valid track from /mpc/path_input"),
                nmpc_log.count("The controller gave no finite steering answer"));
  std::fflush(stdout);

  // Guarantees.
  EXPECT_TRUE(simulator_up) << "the simulator bench went down";
  EXPECT_TRUE(pursuit_up || to_end < 0.5) << "the pure-pursuit node went down before the end";
  EXPECT_TRUE(controller_up || goal) << controller << " went down without reaching the goal";
  for (float s : gSteering)
  {
    ASSERT_TRUE(std::isfinite(s));
    ASSERT_LE(std::fabs(s), kSteerLimit);
  }
  for (float v : gSpeed)
    ASSERT_TRUE(std::isfinite(v));
  // Each controller that ran says so by name on /diagnostics.
  for (const std::string& node : {std::string(kPursuit), controller})
    EXPECT_GT(gDiagnosedTicks[node.substr(1) + ": controller"], 10) << node << " has no diagnostics";

  // Each node records to a file of its own in ROS_HOME (this test's working
  // folder): the bench NMPC node is not locked out by the pure-pursuit node.
  EXPECT_FALSE(BenchTest::readLines("pursuit_rec1.txt").empty()) << "the pure-pursuit node recorded nothing";
  if (nmpc)
  {
    EXPECT_FALSE(BenchTest::readLines("rec1.txt").empty()) << "the bench NMPC node recorded nothing";
    EXPECT_EQ(nmpc_log.count("Failed to open recording file"), 0u);
  }
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "bench_closed_loop");
  ros::NodeHandle nh;
  return RUN_ALL_TESTS();
}
