// The bench NMPC node over its topics, the test node playing the pose source
// and the pure-pursuit node (see bench_node.test). The cases run in order on
// one running node.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nav_msgs/Path.h>
#include <node_support/yaw_quaternion.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>

#include <ros_test_support/bench_nodes.h>

namespace
{
using BenchTest::Collector;

constexpr int kInfo = 2;
constexpr int kWarn = 4;
constexpr float kSteerLimit = 0.5235988f;  // pi/6 in single precision, rounded up
const char* const kNode = "/controller_nmpc";
const char* const kWaiting = "No valid track from /mpc/path_input yet, keep waiting...";

struct Rig
{
  ros::NodeHandle nh;
  BenchTest::PoseSource pose{nh};
  ros::Publisher path_pub = nh.advertise<nav_msgs::Path>("/mpc/path_input", 1);
  Collector<std_msgs::Float32> steering{nh, "/steering_angle", 1000};
  Collector<std_msgs::Float32> speed{nh, "/velocity_command", 1000};
  BenchTest::NodeLog log{nh, kNode};
  BenchTest::NodeLog loop_log{nh, "/bench_loop"};
  // The car pose published every 20 ms while a case runs.
  float x = 1.6f, y = 1.2f, yaw = -3.0f;

  std::vector<float> steeringOfNode() const { return values(steering.from(kNode)); }
  std::vector<float> speedOfNode() const { return values(speed.from(kNode)); }
  static std::vector<float> values(const std::vector<std_msgs::Float32>& msgs)
  {
    std::vector<float> out;
    for (const std_msgs::Float32& m : msgs)
      out.push_back(m.data);
    return out;
  }
  void run(double seconds)
  {
    BenchTest::spinFor(seconds, [this] { pose.publish(x, y, yaw); });
  }
  void clearCommands()
  {
    steering.clear();
    speed.clear();
  }
  void clear()
  {
    clearCommands();
    log.clear();
  }
};
std::unique_ptr<Rig> rig;

// n poses along the diagonal from s metres on, 0.3 m apart, all with the given yaw.
nav_msgs::Path diagonalPath(double s, int n, double yaw)
{
  nav_msgs::Path path;
  path.header.frame_id = "map";
  for (int i = 0; i < n; ++i)
  {
    geometry_msgs::PoseStamped p;
    p.header.frame_id = "map";
    p.pose.position.x = 0.8 * (s + 0.3 * i);
    p.pose.position.y = 0.6 * (s + 0.3 * i);
    p.pose.orientation = node_support::yawQuaternion(yaw);
    path.poses.push_back(p);
  }
  return path;
}

// Sends a path and forgets the commands of the ticks that may still have
// used the one before.
void sendPath(const nav_msgs::Path& path)
{
  rig->path_pub.publish(path);
  rig->run(0.2);
  rig->clearCommands();
}

// The value behind `key` in a "[CONTROL] Current pos" line.
double field(const std::string& line, const std::string& key)
{
  const std::size_t at = line.find(key);
  if (at == std::string::npos)
    return std::numeric_limits<double>::quiet_NaN();
  std::istringstream in(line.substr(at + key.size()));
  double v = std::numeric_limits<double>::quiet_NaN();
  in >> v;
  return v;
}

void expectGuardedSteering(const std::vector<float>& steering)
{
  for (float s : steering)
  {
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_LE(std::fabs(s), kSteerLimit);
  }
}

TEST(BenchNode, TrackThatCannotBeLoadedIsAnErrorAndAFailedExit)
{
  ASSERT_TRUE(BenchTest::spinUntil([] { return BenchTest::exitStatus("bench_missing") != -1000; }, 30.0));
  EXPECT_EQ(BenchTest::exitStatus("bench_missing"), 1);
  const std::string err = BenchTest::readFile("bench_missing.stderr");
  EXPECT_NE(err.find("/nonexistent/bench_track_for_test.txt"), std::string::npos) << err;
}

TEST(BenchNode, SilentPoseTopicsGiveNothing)
{
  ASSERT_TRUE(BenchTest::spinUntil(
      []
      {
        return rig->pose.connected(2) && rig->steering.connected(2) && rig->speed.connected(2) &&
               rig->path_pub.getNumSubscribers() >= 2 && rig->log.connected() &&
               BenchTest::fileExists("controller_nmpc/rec1.txt") && BenchTest::fileExists("bench_loop/rec1.txt");
      },
      30.0));
  BenchTest::spinFor(1.0);
  EXPECT_TRUE(rig->steering.empty());
  EXPECT_TRUE(rig->speed.empty());
  EXPECT_EQ(rig->log.count("[CONTROL]"), 0u);
  EXPECT_EQ(rig->log.count(kWaiting), 0u);
  EXPECT_EQ(BenchTest::readFile("controller_nmpc/rec1.txt"), "");
}

TEST(BenchNode, PosesWithoutPathWarnOncePerSecond)
{
  rig->clear();
  rig->run(2.5);
  const std::size_t warnings = rig->log.count(kWaiting, kWarn);
  EXPECT_GE(warnings, 2u);
  EXPECT_LE(warnings, 4u);
  EXPECT_TRUE(rig->steering.empty());
  EXPECT_TRUE(rig->speed.empty());
  EXPECT_EQ(rig->log.count("[CONTROL]"), 0u);
  EXPECT_EQ(BenchTest::readFile("controller_nmpc/rec1.txt"), "");
}

TEST(BenchNode, FivePosePathIsTrackedAndTheHeadingErrorWrapped)
{
  rig->clear();
  sendPath(diagonalPath(2.0, 5, 3.0));
  rig->run(1.5);
  EXPECT_EQ(rig->log.count("[pathInputCallback] Received path with 5 points, gHasTrack=true", kInfo), 1u);

  const std::vector<float> speed = rig->speedOfNode();
  const std::vector<float> steering = rig->steeringOfNode();
  ASSERT_GE(speed.size(), 20u);
  for (float v : speed)
    EXPECT_EQ(v, 1.0f);
  EXPECT_NEAR(static_cast<double>(steering.size()), static_cast<double>(speed.size()), 3.0);
  expectGuardedSteering(steering);

  // Standing still: v_x at its floor, v_y = 0; yaw -3 against the path's
  // 3: e_psi = -6 + 2 pi; the car stands on the track: e_y about 0.
  const std::vector<std::string> lines = rig->log.matching("[CONTROL] Current pos(1.6, 1.2) yaw=-3 ", kInfo);
  ASSERT_GE(lines.size(), 20u);
  for (const std::string& line : lines)
  {
    EXPECT_NE(line.find(" vx=0.01 vy=0 e_yaw=0.283185 e_d="), std::string::npos) << line;
    EXPECT_NEAR(field(line, " e_d="), 0.0, 1e-3) << line;
  }
  EXPECT_NEAR(static_cast<double>(rig->log.count("[CONTROL] Publish: steer=", kInfo)),
              static_cast<double>(lines.size()), 3.0);
  const std::vector<std::string> recorded = BenchTest::readLines("controller_nmpc/rec1.txt");
  EXPECT_GE(recorded.size(), lines.size());
  for (const std::string& r : recorded)
    EXPECT_EQ(r, "1.6 1.2");
}

TEST(BenchNode, VelocityIsThePositionChangeOverRosTime)
{
  rig->clear();
  const ros::WallTime start = ros::WallTime::now();
  // The car moves along +x at 1 m/s; its position is published every 5 ms,
  // so each tick sees a fresh one.
  BenchTest::spinFor(
      1.5,
      [start]
      {
        rig->x = static_cast<float>(1.6 + (ros::WallTime::now() - start).toSec());
        rig->pose.publish(rig->x, rig->y, rig->yaw);
      },
      0.005);
  std::vector<double> vx;
  for (const std::string& line : rig->log.matching("[CONTROL] Current pos(", kInfo))
  {
    vx.push_back(field(line, " vx="));
    EXPECT_EQ(field(line, " vy="), 0.0) << line;
  }
  ASSERT_GE(vx.size(), 30u);
  // The first tick may still see the car standing.
  vx.erase(vx.begin());
  std::sort(vx.begin(), vx.end());
  EXPECT_NEAR(vx[vx.size() / 2], 1.0, 0.15);
  expectGuardedSteering(rig->steeringOfNode());
}

TEST(BenchNode, PathsShorterThanTheControllerReadsAreNoPath)
{
  rig->clear();
  sendPath(diagonalPath(3.0, 1, 0.6435));
  rig->run(1.5);
  EXPECT_EQ(rig->log.count("[pathInputCallback] Received path with 1 points, gHasTrack=false", kInfo), 1u);
  EXPECT_GE(rig->log.count(kWaiting, kWarn), 1u);
  EXPECT_TRUE(rig->steering.from(kNode).empty());
  EXPECT_TRUE(rig->speed.from(kNode).empty());

  rig->clear();
  sendPath(nav_msgs::Path());
  rig->run(1.5);
  EXPECT_EQ(rig->log.count("[pathInputCallback] Received an empty Path, gHasTrack=false", kWarn), 1u);
  EXPECT_GE(rig->log.count(kWaiting, kWarn), 1u);
  EXPECT_TRUE(rig->steering.from(kNode).empty());
  EXPECT_TRUE(rig->speed.from(kNode).empty());
}

TEST(BenchNode, NonFiniteSteeringAnswerRepeatsThePreviousCommand)
{
  rig->clear();
  sendPath(diagonalPath(3.0, 5, 0.6435));
  rig->run(0.5);
  ASSERT_FALSE(rig->steeringOfNode().empty());

  // A pose without a position: its curvature, and so the problem, are not
  // finite, and the controller gives no answer. The node sends its previous
  // command again, tick after tick.
  rig->clear();
  nav_msgs::Path broken = diagonalPath(3.0, 5, 0.6435);
  broken.poses[1].pose.position.x = std::numeric_limits<double>::quiet_NaN();
  sendPath(broken);
  rig->run(1.0);
  const std::vector<float> after = rig->steeringOfNode();
  ASSERT_GE(after.size(), 10u);
  expectGuardedSteering(after);
  for (float s : after)
    EXPECT_EQ(s, after.front());
  EXPECT_GE(rig->log.count("The controller gave no finite steering answer", kWarn), after.size());
  for (float v : rig->speedOfNode())
    EXPECT_EQ(v, 1.0f);
}

TEST(BenchNode, GoalStopsTheCarAndEndsTheNodeButNotAtTheStartOfALoop)
{
  // Along the diagonal from its start to 0.6 m before its end: progress
  // along the track, driven on it (the goal needs it), not yet within 0.25 m
  // of the end.
  sendPath(diagonalPath(19.0, 5, 0.6435));
  rig->pose.driveAlong(0.0f, 0.0f, 15.52f, 11.64f, 0.6435f, 4.0);
  EXPECT_EQ(BenchTest::exitStatus("controller_nmpc"), -1000);
  rig->clear();
  // 0.1 m before the end of the diagonal (and at the start of the loop).
  // Before the node sees the new pose it may still command a tick or two.
  rig->x = 15.92f;
  rig->y = 11.94f;
  rig->yaw = 0.6435f;
  rig->run(1.0);
  ASSERT_TRUE(BenchTest::spinUntil([] { return BenchTest::exitStatus("controller_nmpc") != -1000; }, 5.0));
  EXPECT_EQ(BenchTest::exitStatus("controller_nmpc"), 0);

  const std::vector<std::string> goal = rig->log.matching("Goal reached. Distance to goal: ", kInfo);
  ASSERT_EQ(goal.size(), 1u);
  EXPECT_NEAR(field(goal[0], "Distance to goal: "), 0.1, 1e-4);
  // One controlled tick: its command, then zero speed and zero steering.
  const std::vector<float> speed = rig->speedOfNode();
  const std::vector<float> steering = rig->steeringOfNode();
  ASSERT_GE(speed.size(), 2u);
  ASSERT_EQ(steering.size(), speed.size());
  EXPECT_LE(speed.size(), 4u);
  EXPECT_EQ(speed[speed.size() - 2], 1.0f);
  EXPECT_EQ(speed.back(), 0.0f);
  EXPECT_EQ(steering.back(), 0.0f);
  expectGuardedSteering(steering);
  const std::vector<std::string> recorded = BenchTest::readLines("controller_nmpc/rec1.txt");
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back(), "15.92 11.94");

  // The same pose lies 0.2 m from the loop's end, at its start: no goal.
  EXPECT_EQ(BenchTest::exitStatus("bench_loop"), -1000);
  EXPECT_EQ(rig->loop_log.count("Goal reached"), 0u);
  EXPECT_GE(rig->steering.from("/bench_loop").size(), 20u);
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "bench_node_test");
  rig.reset(new Rig);
  const int result = RUN_ALL_TESTS();
  rig.reset();
  return result;
}
