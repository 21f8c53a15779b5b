// The pure-pursuit node on the diagonal track (x, y) = s * (0.8, 0.6), whose
// speed limits are all 30, so that each tick's trajectory poses lie 1.5 m
// apart along the track from the car's nearest track point.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nav_msgs/Path.h>
#include <node_support/yaw_quaternion.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <visualization_msgs/Marker.h>

#include <ros_test_support/bench_nodes.h>

namespace
{
using BenchTest::Collector;

const double kTrackYaw = std::atan2(0.6, 0.8);
// The car: 2 m along the track, heading 0.3 rad left of it.
const float kCarX = 1.6f;
const float kCarY = 1.2f;
const float kCarYaw = static_cast<float>(kTrackYaw + 0.3);

struct Rig
{
  ros::NodeHandle nh;
  BenchTest::PoseSource pose{nh};
  Collector<nav_msgs::Path> paths{nh, "/mpc/path_input"};
  Collector<visualization_msgs::Marker> markers{nh, "/trajectory_marker"};
  Collector<std_msgs::Float32> steering{nh, "/controller_pure_tracking/steering_angle"};
  Collector<std_msgs::Float32> speed{nh, "/controller_pure_tracking/velocity_command"};
  BenchTest::NodeLog log{nh, "/controller_pure_tracking"};
};
std::unique_ptr<Rig> rig;

// Point s metres along the track.
double alongX(double s)
{
  return 0.8 * s;
}
double alongY(double s)
{
  return 0.6 * s;
}

TEST(PursuitNode, PublishesNothingBeforeAllThreePoseTopics)
{
  // The recording file is opened once the node is online.
  ASSERT_TRUE(BenchTest::spinUntil(
      []
      {
        return rig->pose.connected() && rig->paths.connected() && rig->markers.connected() &&
               rig->steering.connected() && BenchTest::fileExists("rec1.txt");
      },
      30.0));
  BenchTest::spinFor(1.0,
                     []
                     {
                       rig->pose.publishX(kCarX);
                       rig->pose.publishY(kCarY);
                     });
  EXPECT_TRUE(rig->paths.empty());
  EXPECT_TRUE(rig->markers.empty());
  EXPECT_TRUE(rig->steering.empty());
  EXPECT_TRUE(rig->speed.empty());
  EXPECT_EQ(BenchTest::readFile("rec1.txt"), "");
}

TEST(PursuitNode, PathMarkerAndCommandFromTheTarget)
{
  BenchTest::spinFor(1.0, [] { rig->pose.publish(kCarX, kCarY, kCarYaw); });
  ros::WallDuration(0.1).sleep();
  ros::spinOnce();

  const std::vector<nav_msgs::Path>& paths = rig->paths.messages();
  ASSERT_GE(paths.size(), 10u);
  // First tick: the car stands on pose 0 (its nearest track point), so all
  // ten poses go out and target_index moves to 1.
  const nav_msgs::Path& first = paths.front();
  EXPECT_EQ(first.header.frame_id, "map");
  ASSERT_EQ(first.poses.size(), 10u);
  for (std::size_t j = 0; j < first.poses.size(); ++j)
  {
    const geometry_msgs::PoseStamped& p = first.poses[j];
    EXPECT_EQ(p.header.frame_id, "map");
    EXPECT_NEAR(p.pose.position.x, alongX(2.0 + 1.5 * j), 2e-3) << j;
    EXPECT_NEAR(p.pose.position.y, alongY(2.0 + 1.5 * j), 2e-3) << j;
    EXPECT_EQ(p.pose.position.z, 0.0);
    EXPECT_NEAR(node_support::yawOf(p.pose.orientation), kTrackYaw, 1e-6) << j;
  }
  // Later ticks: the pose at target_index = 1 lies 1.5 m ahead, out of reach,
  // so the path holds 10 - 1 poses from there on.
  for (std::size_t i = 1; i < paths.size(); ++i)
  {
    ASSERT_EQ(paths[i].poses.size(), 9u) << "path " << i;
    EXPECT_NEAR(paths[i].poses[0].pose.position.x, alongX(3.5), 2e-3);
    EXPECT_NEAR(paths[i].poses[0].pose.position.y, alongY(3.5), 2e-3);
  }

  // One marker per path, through the same poses.
  // (The node ticks on while this runs: counts taken at different moments
  // may differ by a tick or two.)
  const std::vector<visualization_msgs::Marker>& markers = rig->markers.messages();
  ASSERT_NEAR(static_cast<double>(markers.size()), static_cast<double>(paths.size()), 3.0);
  for (std::size_t i = 0; i < std::min(markers.size(), paths.size()); ++i)
  {
    const visualization_msgs::Marker& m = markers[i];
    EXPECT_EQ(m.header.frame_id, "map");
    EXPECT_EQ(m.ns, "trajectory");
    EXPECT_EQ(m.id, 0);
    EXPECT_EQ(m.type, visualization_msgs::Marker::LINE_STRIP);
    EXPECT_EQ(m.action, visualization_msgs::Marker::ADD);
    EXPECT_DOUBLE_EQ(m.scale.x, 0.1);
    EXPECT_EQ(m.color.r, 1.0f);
    EXPECT_EQ(m.color.g, 0.0f);
    EXPECT_EQ(m.color.b, 0.0f);
    EXPECT_EQ(m.color.a, 1.0f);
    ASSERT_EQ(m.points.size(), paths[i].poses.size());
    for (std::size_t j = 0; j < m.points.size(); ++j)
    {
      EXPECT_DOUBLE_EQ(m.points[j].x, paths[i].poses[j].pose.position.x);
      EXPECT_DOUBLE_EQ(m.points[j].y, paths[i].poses[j].pose.position.y);
    }
  }

  // Pure pursuit toward the pose at target_index, 1.5 m ahead on the track:
  // alpha = -0.3, ld = 1.5.
  const double tx = alongX(3.5);
  const double ty = alongY(3.5);
  const double ld = std::hypot(tx - kCarX, ty - kCarY);
  const double alpha = std::atan2(ty - kCarY, tx - kCarX) - kCarYaw;
  const double expected = std::atan2(2 * 0.32 * std::sin(alpha), ld);
  EXPECT_NEAR(expected, std::atan2(2 * 0.32 * std::sin(-0.3), 1.5), 1e-4);
  ASSERT_NEAR(static_cast<double>(rig->steering.size()), static_cast<double>(paths.size()), 3.0);
  ASSERT_NEAR(static_cast<double>(rig->speed.size()), static_cast<double>(paths.size()), 3.0);
  for (const std_msgs::Float32& s : rig->steering.messages())
    EXPECT_NEAR(s.data, expected, 1e-4);
  for (const std_msgs::Float32& v : rig->speed.messages())
    EXPECT_EQ(v.data, 1.0f);

  // One recording line per tick, the car's position.
  const std::vector<std::string> lines = BenchTest::readLines("rec1.txt");
  EXPECT_GE(lines.size(), paths.size());
  for (const std::string& line : lines)
    EXPECT_EQ(line, "1.6 1.2");

  EXPECT_EQ(rig->log.count("out of track bounds"), 0u);
  EXPECT_EQ(rig->log.count("Failed"), 0u);
  EXPECT_GE(rig->log.count("Control loop iteration completed in "), 1u);
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "pursuit_node_test");
  rig.reset(new Rig);
  const int result = RUN_ALL_TESTS();
  rig.reset();
  return result;
}
