// A node's rate loop against the real ROS clock: a tick that overruns its
// period is warned about on the node's log (at most once a second, with the
// overrun's size); the tick's TickEnd ends the loop or repeats the tick.
#include <node_support/rate_loop.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <ros_test_support/node_log.h>
#include <ros_test_support/spin.h>

namespace
{
using node_support::TickEnd;

// 50 Hz; ticks 0-2 take 35 ms (three overruns within one second: one
// warning), the rest are quick; the loop ends at tick 10.
TEST(RateLoop, AnOverrunningTickIsWarnedAboutOnceWithItsSize)
{
  std::vector<std::string> lines;
  int ticks = 0;
  node_support::runAtRate(
      50.0,
      [&ticks]
      {
        if (ticks < 3)
          ros::WallDuration(0.035).sleep();
        return ++ticks == 10 ? TickEnd::kStop : TickEnd::kSleep;
      },
      [&lines](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(ticks, 10);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ms longer than its 20.0 ms period; the loop runs below 50.0 Hz (1 overrun since"),
            std::string::npos)
      << lines[0];
}

TEST(RateLoop, AgainRepeatsTheTickWithoutWaitingAndStopEndsTheLoop)
{
  int ticks = 0;
  const ros::WallTime start = ros::WallTime::now();
  // At 1 Hz a single wait would take a second.
  node_support::runAtRate(1.0, [&ticks] { return ++ticks < 5 ? TickEnd::kAgain : TickEnd::kStop; });
  EXPECT_EQ(ticks, 5);
  EXPECT_LT((ros::WallTime::now() - start).toSec(), 0.5);
}

// Without a warning sink, the line goes to the node's log at warning level.
TEST(RateLoop, TheWarningReachesTheNodesLog)
{
  ros::NodeHandle nh;
  ros_test_support::NodeLog log(nh, ros::this_node::getName());
  ASSERT_TRUE(ros_test_support::spinUntil([&log] { return log.connected(); }, 5.0));
  int ticks = 0;
  node_support::runAtRate(50.0,
                          [&ticks]
                          {
                            if (ticks == 0)
                              ros::WallDuration(0.035).sleep();
                            return ++ticks == 3 ? TickEnd::kStop : TickEnd::kSleep;
                          });
  const std::string text = "ms longer than its 20.0 ms period";
  ros_test_support::spinUntil([&log, &text] { return log.count(text) > 0; }, 5.0);
  EXPECT_EQ(log.count(text, rosgraph_msgs::Log::WARN), 1);
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "rate_loop_test");
  ros::NodeHandle nh;
  return RUN_ALL_TESTS();
}
