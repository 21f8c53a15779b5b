// The car's setup in closed loop: the simulated car, nmpc_vehicle_node,
// status_node and relay_node, started by vehicle.launch, on test_c.txt for
// the time the lap needs at 0.6 m/s (with half as much again to spare).
// Asserted: what the system guarantees (every program stays up, the NMPC
// node only ends by itself at the goal and then with status 0, every
// command is finite, the jump guard keeps every command within +-60 degrees
// and repeats the previous one when it rejects). Measured and reported, not
// bounded: goal reached or not, distance of the simulated car from the track,
// largest steering command, jump-guard rejections, range-guard warnings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <geometry_msgs/TwistStamped.h>
#include <gtest/gtest.h>
#include <nav_msgs/Odometry.h>
#include <ros/ros.h>
#include <std_msgs/Float64.h>
#include <std_msgs/String.h>

#include <ros_test_support/vehicle_node.h>

namespace
{
std::string gTrackFile;
const double kLapSeconds = 29.05 / 0.6;

struct Record
{
  std::vector<geometry_msgs::TwistStamped> desired;
  std::vector<double> motor, steering;
  std::vector<std::vector<double>> log_lines;
  int bad_log_lines = 0;
  std::vector<NodeTest::Point2> car;
};
Record gRec;

void onDesired(const geometry_msgs::TwistStamped::ConstPtr& m)
{
  gRec.desired.push_back(*m);
}
void onMotor(const std_msgs::Float64::ConstPtr& m)
{
  gRec.motor.push_back(m->data);
}
void onSteering(const std_msgs::Float64::ConstPtr& m)
{
  gRec.steering.push_back(m->data);
}
void onLogLine(const std_msgs::String::ConstPtr& m)
{
  std::vector<double> v;
  if (NodeTest::parseLogLine(m->data, &v) && v.size() == 18)
    gRec.log_lines.push_back(v);
  else
    ++gRec.bad_log_lines;
}
void onTrueState(const nav_msgs::Odometry::ConstPtr& m)
{
  // From the first command on: before it the car stands at the start.
  if (!gRec.motor.empty())
    gRec.car.push_back({m->pose.pose.position.x, m->pose.pose.position.y});
}

bool nodeUp(const std::vector<std::string>& nodes, const std::string& name)
{
  return std::find(nodes.begin(), nodes.end(), name) != nodes.end();
}

TEST(VehicleClosedLoop, CarSetupDrivesTheLap)
{
  ros::NodeHandle nh;
  NodeTest::NodeLog rosout;
  rosout.start(nh, "/controller_nmpc");
  ros::Subscriber subs[] = {
      nh.subscribe("/desired_status", 10000, onDesired),
      nh.subscribe("/vehicle/motor_speed_control", 10000, onMotor),
      nh.subscribe("/vehicle/steering_control", 10000, onSteering),
      nh.subscribe("/vehicle_state", 10000, onLogLine),
      nh.subscribe("/sim/true_state", 10000, onTrueState),
  };
  ASSERT_TRUE(NodeTest::spinUntil([] { return !gRec.motor.empty(); }, 60.0)) << "no actuator command came";

  const std::vector<std::string> programs = {"/vehicle_car", "/brisko_status", "/control_deliver", "/controller_nmpc"};
  const ros::WallTime start = ros::WallTime::now();
  bool controller_ended = false;
  double goal_seconds = -1.0;
  while (ros::ok() && (ros::WallTime::now() - start).toSec() < 1.5 * kLapSeconds)
  {
    NodeTest::spinFor(1.0);
    std::vector<std::string> nodes;
    ASSERT_TRUE(ros::master::getNodes(nodes));
    for (const auto& p : programs)
    {
      if (p != "/controller_nmpc" || !controller_ended)
      {
        EXPECT_TRUE(nodeUp(nodes, p)) << p << " is down after " << (ros::WallTime::now() - start).toSec() << " s";
      }
    }
    if (!controller_ended && NodeTest::exitStatus("closed_loop") >= 0)
    {
      controller_ended = true;
      goal_seconds = (ros::WallTime::now() - start).toSec();
      // Still there: the programs other than the controller, a second later.
      NodeTest::spinFor(1.0);
      break;
    }
  }
  if (controller_ended)
  {
    EXPECT_EQ(NodeTest::exitStatus("closed_loop"), 0);
    ASSERT_FALSE(gRec.desired.empty());
    EXPECT_EQ(gRec.desired.back().twist.linear.x, 0.0) << "the run ends with the stop command";
    EXPECT_EQ(gRec.desired.back().twist.angular.x, 0.0);
  }
  std::vector<std::string> nodes;
  ASSERT_TRUE(ros::master::getNodes(nodes));
  for (const auto& p : programs)
  {
    if (p != "/controller_nmpc")
    {
      EXPECT_TRUE(nodeUp(nodes, p)) << p << " is down at the end";
    }
  }

  // Finite commands everywhere.
  for (const auto& d : gRec.desired)
    ASSERT_TRUE(std::isfinite(d.twist.linear.x) && std::isfinite(d.twist.angular.x));
  for (double v : gRec.motor)
    ASSERT_TRUE(std::isfinite(v));
  for (double v : gRec.steering)
    ASSERT_TRUE(std::isfinite(v));

  // The guards, from the log line: column 11 the command in degrees, 13 the
  // rejection count.
  EXPECT_EQ(gRec.bad_log_lines, 0);
  ASSERT_GT(gRec.log_lines.size(), 100u);
  double largest_steer_deg = 0.0;
  for (size_t i = 0; i < gRec.log_lines.size(); ++i)
  {
    const std::vector<double>& v = gRec.log_lines[i];
    EXPECT_LE(std::fabs(v[10]), 60.0 + 1e-9) << "tick " << i;
    largest_steer_deg = std::max(largest_steer_deg, std::fabs(v[10]));
    if (i == 0)
      continue;
    const std::vector<double>& prev = gRec.log_lines[i - 1];
    EXPECT_GE(v[12], prev[12]);
    EXPECT_LE(v[12], prev[12] + 1.0);
    if (v[12] > prev[12])
    {
      EXPECT_EQ(v[10], prev[10]) << "a rejected answer sends the previous command again, tick " << i;
    }
  }
  const double rejections = gRec.log_lines.back()[12];
  const int range_warnings = rosout.count("Steer output limited or NaN corrected", rosgraph_msgs::Log::WARN);

  const std::vector<NodeTest::Point2> track = NodeTest::readTrack(gTrackFile);
  ASSERT_GT(track.size(), 200u);
  ASSERT_FALSE(gRec.car.empty());
  double largest = 0.0, sum2 = 0.0;
  for (const auto& p : gRec.car)
  {
    const double d = NodeTest::distanceToTrack(track, p.x, p.y);
    largest = std::max(largest, d);
    sum2 += d * d;
  }
  const double rms = std::sqrt(sum2 / gRec.car.size());
  const NodeTest::Point2 last = gRec.car.back();
  const double to_end = std::hypot(last.x - track.back().x, last.y - track.back().y);

  std::printf("closed loop: goal %s%s; %zu ticks logged\n", controller_ended ? "reached after " : "not reached",
              controller_ended ? (std::to_string(goal_seconds) + " s").c_str() : "", gRec.log_lines.size());
  std::printf("simulated car from the track: rms %.4f m, largest %.4f m; last pose %.3f m from the track's end\n", rms,
              largest, to_end);
  std::printf("largest steering command %.3f deg; jump-guard rejections %.0f; range-guard warnings %d\n",
              largest_steer_deg, rejections, range_warnings);
  RecordProperty("goal_reached", controller_ended ? "yes" : "no");
  RecordProperty("rms_distance_m", std::to_string(rms));
  RecordProperty("largest_distance_m", std::to_string(largest));
  RecordProperty("largest_steer_deg", std::to_string(largest_steer_deg));
  RecordProperty("jump_guard_rejections", std::to_string(rejections));
  RecordProperty("range_guard_warnings", std::to_string(range_warnings));
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "vehicle_closed_loop_test");
  if (argc > 1)
    gTrackFile = argv[1];
  return RUN_ALL_TESTS();
}
