// mpc_sim_node against a stand-in car simulator that this test node plays:
// the wait for the reset service, the reset pose, and the messages of each
// tick. The phases run in order against one node process.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>

#include <car_model/car_state.h>
#include <car_model/simulator_reset.h>
#include <geometry_msgs/PoseArray.h>
#include <geometry_msgs/Twist.h>
#include <natural_spline/natural_cubic_spline.h>
#include <ros_test_support/node_log.h>
#include <rosgraph_msgs/Log.h>

#include <ros_test_support/sim_node.h>

namespace
{
using SimNodeTest::angleDiff;
using SimNodeTest::spinFor;
using SimNodeTest::spinUntil;

ros::NodeHandle* gNh = nullptr;

// What the node published, in order of arrival: 'c' "cmd_vel", 'p'
// "planned_trajectory", 'q' "predicted_trajectory".
std::string gSequence;
std::vector<geometry_msgs::Twist> gCommands;
std::vector<geometry_msgs::PoseArray> gPlanned;
std::vector<geometry_msgs::PoseArray> gPredicted;
ros::Subscriber gCmdSub, gPlannedSub, gPredictedSub;

// Info lines of the node under test, as they reach "/rosout".
ros_test_support::NodeLog gNodeLog;

int countInfoLines(const std::string& text)
{
  return gNodeLog.count(text, rosgraph_msgs::Log::INFO, ros_test_support::NodeLog::Match::kWhole);
}

void clearRecords()
{
  gSequence.clear();
  gCommands.clear();
  gPlanned.clear();
  gPredicted.clear();
}

void cmdCallback(const geometry_msgs::Twist::ConstPtr& m)
{
  gSequence += 'c';
  gCommands.push_back(*m);
}
void plannedCallback(const geometry_msgs::PoseArray::ConstPtr& m)
{
  gSequence += 'p';
  gPlanned.push_back(*m);
}
void predictedCallback(const geometry_msgs::PoseArray::ConstPtr& m)
{
  gSequence += 'q';
  gPredicted.push_back(*m);
}

// The stand-in simulator: a reset service that refuses the first
// gFailingResets calls, and a state published every 10 ms once placed.
ros::ServiceServer gResetServer;
std::vector<ros::WallTime> gResetCalls;
std::size_t gFailingResets = 0;
bool gResetAnswered = false;
car_model::simulator_reset::Request gResetRequest;

ros::Publisher gStatePub;
ros::WallTimer gStateTimer;
car_model::car_state gSimState;

bool resetService(car_model::simulator_reset::Request& request, car_model::simulator_reset::Response&)
{
  gResetCalls.push_back(ros::WallTime::now());
  if (gResetCalls.size() <= gFailingResets)
    return false;
  gResetRequest = request;
  gResetAnswered = true;
  return true;
}

void publishState(const ros::WallTimerEvent&)
{
  gStatePub.publish(gSimState);
}

// Listens until `ticks` more predicted trajectories have come (the last
// message of a tick); false after `timeout` seconds. The checks count ticks,
// not seconds, so a loaded machine only makes them slower.
bool spinForTicks(std::size_t ticks, double timeout)
{
  const std::size_t until = gPredicted.size() + ticks;
  return spinUntil([until] { return gPredicted.size() >= until; }, timeout);
}

TEST(SimNode, WithoutSimulatorItWaitsAndPublishesNothing)
{
  // Connected to all three of the node's publishers, so silence is real.
  ASSERT_TRUE(spinUntil(
      []
      {
        return gCmdSub.getNumPublishers() == 1 && gPlannedSub.getNumPublishers() == 1 &&
               gPredictedSub.getNumPublishers() == 1;
      },
      60.0));
  spinFor(1.5);
  EXPECT_EQ(gSequence, "");
  EXPECT_EQ(countInfoLines("MPC controller online."), 0) << "online before the car was placed";
}

TEST(SimNode, RetriesAFailedResetEveryTenthOfASecond)
{
  gFailingResets = 4;
  gResetServer = gNh->advertiseService("simulator_reset", resetService);
  ASSERT_TRUE(spinUntil([] { return gResetAnswered; }, 20.0));

  ASSERT_EQ(gResetCalls.size(), 5u);
  for (std::size_t i = 1; i < gResetCalls.size(); ++i)
  {
    const double gap = (gResetCalls[i] - gResetCalls[i - 1]).toSec();
    EXPECT_GE(gap, 0.095) << "between calls " << i - 1 << " and " << i;
    EXPECT_LE(gap, 1.0) << "between calls " << i - 1 << " and " << i;
  }
  EXPECT_EQ(gSequence, "") << "published before the car was placed";
}

TEST(SimNode, SaysOnlineOnceAfterThePlacement)
{
  ASSERT_TRUE(gResetAnswered);
  EXPECT_TRUE(spinUntil([] { return countInfoLines("MPC controller online.") > 0; }, 20.0));
  spinFor(0.5);
  EXPECT_EQ(countInfoLines("MPC controller online."), 1);
}

TEST(SimNode, PlacesTheCarAtTheTrackPointNearestTheOrigin)
{
  ASSERT_TRUE(gResetAnswered);

  // The track's spline, sampled densely, independently of the planner's search.
  std::FILE* file = std::fopen(SHIPPED_TRACK, "r");
  ASSERT_NE(file, nullptr);
  std::vector<double> t, xs, ys;
  for (double x, y; std::fscanf(file, "%lf,%lf", &x, &y) == 2;)
  {
    t.push_back(static_cast<double>(t.size()));
    xs.push_back(x * 0.0025);
    ys.push_back(y * 0.0025);
  }
  std::fclose(file);
  ASSERT_EQ(t.size(), 57u);
  natural_spline::NaturalCubicSpline sx, sy;
  ASSERT_TRUE(sx.fit(t, xs));
  ASSERT_TRUE(sy.fit(t, ys));

  double best_t = 0.0;
  double best_d2 = 1e300;
  for (double s = 0.0; s <= 56.0; s += 1e-4)
  {
    const double d2 = sx(s) * sx(s) + sy(s) * sy(s);
    if (d2 < best_d2)
    {
      best_d2 = d2;
      best_t = s;
    }
  }
  EXPECT_NEAR(gResetRequest.x, sx(best_t), 1e-3);
  EXPECT_NEAR(gResetRequest.y, sy(best_t), 1e-3);
  EXPECT_NEAR(angleDiff(gResetRequest.yaw, std::atan2(sy.derivative(best_t), sx.derivative(best_t))), 0.0, 1e-3);
}

TEST(SimNode, PublishesOneMessagePerTopicPerTick)
{
  ASSERT_TRUE(gResetAnswered);
  gSimState.x = gResetRequest.x;
  gSimState.y = gResetRequest.y;
  gSimState.phi = gResetRequest.yaw;
  gSimState.v_x = 1.0;
  gStateTimer = gNh->createWallTimer(ros::WallDuration(0.01), publishState);

  const ros::WallTime start = ros::WallTime::now();
  ASSERT_TRUE(spinForTicks(150, 60.0)) << "fewer than 150 ticks in 60 s";
  const double seconds = (ros::WallTime::now() - start).toSec();
  const SimNodeTest::TickRecord record = SimNodeTest::readTickRecord(gSequence, 5);
  const std::size_t ticks = record.ticks;
  EXPECT_TRUE(record.counts_ok) << record.counts;
  ::testing::Test::RecordProperty("ticks_per_second", std::to_string(ticks / seconds));
  std::printf("ticks per second: %.1f\n", ticks / seconds);

  for (std::size_t i = 0; i < ticks; ++i)
  {
    const geometry_msgs::Twist& cmd = gCommands[i];
    EXPECT_TRUE(std::isfinite(cmd.linear.x) && std::isfinite(cmd.angular.z)) << "tick " << i;
    EXPECT_LE(std::fabs(cmd.angular.z), M_PI / 6.0 + 1e-2) << "tick " << i;
    EXPECT_LE(std::fabs(cmd.linear.x), 2.0 + 1e-2) << "tick " << i;
    EXPECT_EQ(cmd.linear.y, 0.0);
    EXPECT_EQ(cmd.linear.z, 0.0);
    EXPECT_EQ(cmd.angular.x, 0.0);
    EXPECT_EQ(cmd.angular.y, 0.0);

    EXPECT_EQ(gPlanned[i].header.frame_id, "map");
    EXPECT_EQ(gPlanned[i].poses.size(), 39u) << "tick " << i;
    EXPECT_EQ(gPredicted[i].header.frame_id, "map");
    EXPECT_EQ(gPredicted[i].poses.size(), 40u) << "tick " << i;
  }
  // Once the state arrived, the prediction starts at the car.
  const geometry_msgs::Pose& first = gPredicted[ticks - 1].poses.at(0);
  EXPECT_NEAR(first.position.x, gSimState.x, 1e-2);
  EXPECT_NEAR(first.position.y, gSimState.y, 1e-2);
  EXPECT_EQ(first.position.z, 0.0);
}

TEST(SimNode, HeadingOfThreeHalfPiReachesTheControllerAsMinusHalfPi)
{
  ASSERT_TRUE(gResetAnswered);
  gSimState.phi = 3.0 * M_PI / 2.0;
  ASSERT_TRUE(spinForTicks(5, 30.0));  // let the new heading take effect
  clearRecords();
  ASSERT_TRUE(spinForTicks(50, 60.0));
  ASSERT_FALSE(gPredicted.empty());
  for (const geometry_msgs::PoseArray& predicted : gPredicted)
  {
    // The first predicted state is the controller's own state. The quaternion
    // of a yaw y is (0, 0, sin(y/2), cos(y/2)), so 2*atan2(z, w) gives y back
    // without folding 3*pi/2 onto -pi/2.
    ASSERT_FALSE(predicted.poses.empty());
    const geometry_msgs::Quaternion& q = predicted.poses[0].orientation;
    ASSERT_NEAR(2.0 * std::atan2(q.z, q.w), -M_PI / 2.0, 1e-2);
  }
}

TEST(SimNode, NonFiniteStateIsIgnoredAndTheNodeKeepsTicking)
{
  ASSERT_TRUE(gResetAnswered);
  const double last_x = gSimState.x;
  const double last_y = gSimState.y;
  gSimState.x = std::numeric_limits<double>::quiet_NaN();
  gSimState.v_x = std::numeric_limits<double>::infinity();
  clearRecords();
  ASSERT_TRUE(spinForTicks(50, 60.0)) << "the node stopped ticking";

  const SimNodeTest::TickRecord record = SimNodeTest::readTickRecord(gSequence, 5);
  const std::size_t ticks = record.ticks;
  EXPECT_TRUE(record.counts_ok) << record.counts;
  for (std::size_t i = 0; i < ticks; ++i)
  {
    ASSERT_TRUE(std::isfinite(gCommands[i].linear.x) && std::isfinite(gCommands[i].angular.z)) << "tick " << i;
    // The controller still starts from the last finite state.
    ASSERT_EQ(gPredicted[i].poses.size(), 40u);
    EXPECT_NEAR(gPredicted[i].poses[0].position.x, last_x, 1e-2) << "tick " << i;
    EXPECT_NEAR(gPredicted[i].poses[0].position.y, last_y, 1e-2) << "tick " << i;
  }
}

// The record reader itself, on hand-made records.
TEST(TickRecord, CountsWholeTicksAndFlagsCountsApart)
{
  struct Case
  {
    const char* record;
    std::size_t ticks;
    bool counts_ok;
  };
  const Case cases[] = {
      {"", 0, true},
      {"cpqcpqcpq", 3, true},
      {"cpqccppqqcpq", 4, true},               // two ticks read at once
      {"cpqcpqcp", 2, true},                   // cut inside a tick
      {"cpqcppqcpqcppq", 4, true},             // two extra planned: within the tail
      {"cppqcppqcppqcppqcppqcppq", 6, false},  // a planned trajectory twice every tick
      {"cqcqcqcqcqcqcq", 0, false},            // never a planned trajectory
      {"ccccccccpq", 1, false},
  };
  for (const Case& c : cases)
  {
    const SimNodeTest::TickRecord r = SimNodeTest::readTickRecord(c.record, 5);
    EXPECT_EQ(r.ticks, c.ticks) << c.record;
    EXPECT_EQ(r.counts_ok, c.counts_ok) << c.record << ": " << r.counts;
  }
}
}  // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "test_sim_node_reset");
  ros::NodeHandle nh;
  gNh = &nh;
  gCmdSub = nh.subscribe("cmd_vel", 100, cmdCallback);
  gPlannedSub = nh.subscribe("planned_trajectory", 100, plannedCallback);
  gPredictedSub = nh.subscribe("predicted_trajectory", 100, predictedCallback);
  gStatePub = nh.advertise<car_model::car_state>("car_state", 10);
  gNodeLog.start(nh, "/controller_mpc");
  const int result = RUN_ALL_TESTS();
  // The handles are program-wide; release them while ROS is still up.
  gStateTimer.stop();
  gStateTimer = ros::WallTimer();
  gResetServer.shutdown();
  gStatePub.shutdown();
  gCmdSub.shutdown();
  gPlannedSub.shutdown();
  gPredictedSub.shutdown();
  gNodeLog.stop();
  ros::shutdown();
  return result;
}
