// The on-vehicle node driving its own model along test_c.txt (no pose
// source), watched over its real topics for a few seconds: the wiring of
// its commands, log lines and driven path.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <geometry_msgs/TwistStamped.h>
#include <gtest/gtest.h>
#include <nav_msgs/Path.h>
#include <ros/ros.h>
#include <std_msgs/String.h>

#include <ros_test_support/vehicle_node.h>

namespace
{
std::string gTrackFile;

struct Run
{
  std::vector<geometry_msgs::TwistStamped> commands;
  std::vector<std::vector<double>> log_lines;
  int bad_log_lines = 0;
  nav_msgs::Path last_real_road;
  size_t real_road_messages = 0;
};
Run gRun;

void onCommand(const geometry_msgs::TwistStamped::ConstPtr& m)
{
  gRun.commands.push_back(*m);
}
void onLogLine(const std_msgs::String::ConstPtr& m)
{
  std::vector<double> v;
  if (NodeTest::parseLogLine(m->data, &v) && v.size() == 18)
    gRun.log_lines.push_back(v);
  else
    ++gRun.bad_log_lines;
}
void onRealRoad(const nav_msgs::Path::ConstPtr& m)
{
  gRun.last_real_road = *m;
  ++gRun.real_road_messages;
}

TEST(VehicleSelfDriving, DrivesOnItsOwnModelOverItsTopics)
{
  ros::NodeHandle nh;
  NodeTest::NodeLog rosout;
  rosout.start(nh, "/controller_nmpc");
  ros::Subscriber cmd_sub = nh.subscribe("/desired_status", 10000, onCommand);
  ros::Subscriber log_sub = nh.subscribe("/vehicle_state", 10000, onLogLine);
  ros::Subscriber road_sub = nh.subscribe("/real_road", 5, onRealRoad);

  // The node starts driving half a second after it advertises; what it sent
  // before this test connected is not seen, the rest is. How it drives the
  // lap (no goal for a lap off the band, the first move within the rate
  // bound) is pinned at simulated time (closed_loop's self_driving_test);
  // here a few seconds show the wiring.
  NodeTest::spinFor(6.0);
  EXPECT_LT(NodeTest::exitStatus("self_driving"), 0) << "the node ended";

  ASSERT_GT(gRun.log_lines.size(), 100u) << "5 s of ticks at 50 Hz";
  EXPECT_EQ(gRun.bad_log_lines, 0);
  ASSERT_GT(gRun.commands.size(), 100u);
  // Every command finite, within the first move's bound (no steering
  // feedback: within max_steer_rate * dt = 10 degrees of 0) and at v_target.
  for (const auto& c : gRun.commands)
  {
    ASSERT_TRUE(std::isfinite(c.twist.linear.x) && std::isfinite(c.twist.angular.x));
    EXPECT_LE(std::fabs(c.twist.angular.x), 10.2);
    EXPECT_EQ(c.twist.linear.x, 0.6);
  }
  // The driven path grows with the ticks and starts at the built-in pose
  // near the track's start.
  EXPECT_GT(gRun.real_road_messages, 100u);
  ASSERT_FALSE(gRun.last_real_road.poses.empty());
  const std::vector<NodeTest::Point2> track = NodeTest::readTrack(gTrackFile);
  ASSERT_FALSE(track.empty());
  const auto& first = gRun.last_real_road.poses.front().pose.position;
  EXPECT_LT(std::hypot(first.x - track.front().x, first.y - track.front().y), 0.5);

  // Processor time of a tick, ms (recorded for the figures).
  std::vector<double> tick;
  for (const auto& v : gRun.log_lines)
    tick.push_back(v[15] * 1e3);
  double tick_med, tick_p99;
  NodeTest::medianAndP99(tick, &tick_med, &tick_p99);
  std::printf("self-driving run: %zu ticks logged, %zu commands; processor ms per tick: median %.3f p99 %.3f\n",
              gRun.log_lines.size(), gRun.commands.size(), tick_med, tick_p99);
  RecordProperty("tick_ms_median", std::to_string(tick_med));
  RecordProperty("tick_ms_p99", std::to_string(tick_p99));
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "vehicle_self_driving_test");
  if (argc > 1)
    gTrackFile = argv[1];
  return RUN_ALL_TESTS();
}
