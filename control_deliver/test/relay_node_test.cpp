// The relay node as started by a launch file (built-in parameters), driven
// over its real topics.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control_deliver/relay_tick.h"
#include "relay_test_support.h"

namespace
{
using namespace relay_test;

// Shares one connection to the running relay among the tests. Received commands and log lines add
// up from test to test, so checks compare with sizes taken beforehand, and the dropped totals of 4
// and 5 further down hold only when the tests run once, in order of definition.
class RelayNode : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // Created here and not as a static object, because a NodeHandle needs ros::init to have run
    // first.
    nh_ = new ros::NodeHandle;
    speed_sub_ = nh_->subscribe("/vehicle/motor_speed_control", 100, onSpeed);
    steer_sub_ = nh_->subscribe("/vehicle/steering_control", 100, onSteer);
    relayLog().start(*nh_, "/control_deliver");
    diag_sub_ = nh_->subscribe("/diagnostics", 100, onDiagnostics);
    pub_ = nh_->advertise<geometry_msgs::TwistStamped>("/desired_status", 100);
    // A message published before its subscriber has connected is lost, so the tests must not start
    // until the command and input topics are linked.
    ASSERT_TRUE(spinUntil(
        [] {
          return speed_sub_.getNumPublishers() > 0 && steer_sub_.getNumPublishers() > 0 && pub_.getNumSubscribers() > 0;
        },
        20.0))
        << "relay node did not connect";
  }

  // Sends one message and waits for the pair of commands it yields.
  static bool relay(const geometry_msgs::TwistStamped& m)
  {
    // One count serves both lists because a relayed status publishes speed and steering together.
    // A speed-only command of the safety stop would break that. A dropped status yields no pair,
    // so the wait then returns false after 5 s.
    const size_t before = seen().steer.size();
    pub_.publish(m);
    return spinUntil([before] { return seen().speed.size() > before && seen().steer.size() > before; }, 5.0);
  }

  static void TearDownTestSuite()
  {
    for (ros::Subscriber* s : {&speed_sub_, &steer_sub_, &diag_sub_})
      s->shutdown();
    relayLog().stop();
    pub_.shutdown();
  }

  static ros::NodeHandle* nh_;
  static ros::Subscriber speed_sub_, steer_sub_, diag_sub_;
  static ros::Publisher pub_;
};

ros::NodeHandle* RelayNode::nh_ = nullptr;
ros::Subscriber RelayNode::speed_sub_, RelayNode::steer_sub_, RelayNode::diag_sub_;
ros::Publisher RelayNode::pub_;

// Runs first (gtest keeps the order of definition): nothing has been sent yet.
TEST_F(RelayNode, PublishesNothingWithoutInput)
{
  // An enabled safety stop with a timeout shorter than this wait would show here, since its
  // watchdog commands speed 0 even when no status ever came.
  spinFor(1.5);
  EXPECT_TRUE(seen().speed.empty());
  EXPECT_TRUE(seen().steer.empty());
}

// The launch file loads config/relay_node/builtin.yaml: it must hold the tick's
// built-in values, so that loading it changes nothing.
TEST_F(RelayNode, BuiltinProfileFileHoldsTheBuiltInValues)
{
  const control_deliver::RelayConfig builtin;
  const struct
  {
    const char* name;
    double value;
  } params[] = {{"command_timeout", builtin.command_timeout_s},
                {"watchdog_period", builtin.watchdog_period_s},
                {"input_stale", builtin.input_stale_s},
                {"expected_command_rate", builtin.expected_command_rate_hz}};
  for (const auto& p : params)
  {
    double loaded = -1.0;
    // A missing entry fails the test here, before the -1.0 placeholder is compared.
    ASSERT_TRUE(ros::param::get(std::string("/control_deliver/") + p.name, loaded)) << p.name;
    EXPECT_EQ(loaded, p.value) << p.name;
  }
  bool console_lines = false;
  ASSERT_TRUE(ros::param::get("/control_deliver/console_lines", console_lines));
  EXPECT_EQ(console_lines, builtin.console_lines);
}

TEST_F(RelayNode, ConvertsSpeedAndSteeringAsTheyCome)
{
  struct Case
  {
    double speed, steer_deg;
    double want_speed, want_rad;
  };
  const double pi = M_PI;
  const Case cases[] = {
      {1.5, 30.0, 1.5, 0.5235987755982988},
      {0.6, -180.0, 0.6, -pi},
      {-0.4, 0.0, -0.4, 0.0},       // negative speed unchanged, zero angle exactly zero
      {1e6, 720.0, 1e6, 4.0 * pi},  // no limits of any kind
      {0.0, -12.5, 0.0, -12.5 * pi / 180.0},
      {0.5, 1e308, 0.5, 1e308 / 180.0 * pi},  // finite, though 1e308 * pi is not
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", steer " << c.steer_deg);
    ASSERT_TRUE(relay(command(c.speed, c.steer_deg)));
    EXPECT_EQ(seen().speed.back(), c.want_speed);
    // Speed must pass through bit for bit, but the angle may differ by a few units in the last
    // place: 4.0 * pi is formed in another order than 720 * pi / 180.
    EXPECT_DOUBLE_EQ(seen().steer.back(), c.want_rad);
    if (c.steer_deg == 0.0)
    {
      EXPECT_EQ(seen().steer.back(), 0.0);
    }
  }
  // Equal sizes also show that no speed-only stop command slipped in.
  EXPECT_EQ(seen().speed.size(), seen().steer.size());
  ASSERT_TRUE(spinUntil(
      []
      {
        // 30 degrees is 0.5236 rad, printed as 0.524. The line is at info level only while
        // console_lines is on.
        return relayLog().count(
                   "Control Deliver: Received desired status - Speed: 1.500 m/s, Steering: "
                   "30.000 deg (converted to 0.524 rad)",
                   rosgraph_msgs::Log::INFO, ros_test_support::NodeLog::Match::kWhole) > 0;
      },
      5.0));
}

TEST_F(RelayNode, IgnoresHeaderAndOtherTwistFields)
{
  // Only linear.x and angular.x should matter; the other fields get different values, so that
  // reading a wrong one changes the result.
  geometry_msgs::TwistStamped m = command(2.0, 10.0);
  m.header.seq = 77;
  m.header.stamp = ros::Time(123, 456);
  m.header.frame_id = "somewhere";
  m.twist.linear.y = 7.0;
  m.twist.linear.z = -3.0;
  m.twist.angular.y = 5.0;
  m.twist.angular.z = 9.0;
  ASSERT_TRUE(relay(m));
  EXPECT_EQ(seen().speed.back(), 2.0);
  EXPECT_DOUBLE_EQ(seen().steer.back(), 0.17453292519943295);
}

TEST_F(RelayNode, DropsNonFiniteCommandsWithAWarning)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const size_t before = seen().speed.size();
  for (const auto& m : {command(nan, 1.0), command(0.5, inf), command(-inf, 0.0), command(0.5, nan)})
    pub_.publish(m);
  // A finite command after them: the next pair the relay sends must be this one.
  ASSERT_TRUE(relay(command(0.25, 5.0)));
  // The wait above ends at the first new pair; this pause lets a surplus pair arrive, so that the
  // size checks can catch it.
  spinFor(0.5);
  ASSERT_EQ(seen().speed.size(), before + 1);
  ASSERT_EQ(seen().steer.size(), before + 1);
  EXPECT_EQ(seen().speed.back(), 0.25);
  EXPECT_DOUBLE_EQ(seen().steer.back(), 5.0 * M_PI / 180.0);
  for (double v : seen().speed)
    EXPECT_TRUE(std::isfinite(v));
  for (double v : seen().steer)
    EXPECT_TRUE(std::isfinite(v));
  // Counts over the whole run: one warning for each of the four statuses above, with none dropped
  // earlier.
  EXPECT_TRUE(spinUntil(
      [] { return countLog(rosgraph_msgs::Log::WARN, "dropped desired status with a non-finite value") == 4; }, 5.0));
}

TEST_F(RelayNode, DiagnosticsShowTheRelayByName)
{
  ASSERT_TRUE(relay(command(0.3, 2.0)));
  // With the safety stop off, each speed message received stands for one relayed status, so the
  // list size must equal the relay's own counter.
  const std::string relayed = std::to_string(seen().speed.size());
  EXPECT_TRUE(
      spinUntil([&] { return latestDiagnostic("control_deliver: commands", "commands relayed") == relayed; }, 5.0))
      << "last seen: " << latestDiagnostic("control_deliver: commands", "commands relayed");
  EXPECT_EQ(latestDiagnostic("control_deliver: commands", "desired statuses dropped (not finite)"), "4");
  EXPECT_EQ(latestDiagnostic("control_deliver: commands", "safety stop"), "off");
  EXPECT_NE(latestDiagnostic("control_deliver: command rate", "Events since startup"), "");
}

// Runs last: it changes the relay's logger level.
TEST_F(RelayNode, LoggerLevelWarnSilencesThePerMessageLineButNotTheRelay)
{
  const char* kLine = "Control Deliver: Received desired status";
  ASSERT_EQ(std::system("rosservice call /control_deliver/set_logger_level ros.control_deliver warn"), 0);
  spinFor(0.5);
  // Taken after the pause, so that info lines still on their way from earlier tests are part of
  // the baseline.
  const int lines = countLog(rosgraph_msgs::Log::INFO, kLine);
  const size_t before = seen().speed.size();
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(relay(command(0.4 + 0.1 * i, 1.0 * i)));
  EXPECT_EQ(seen().speed.size(), before + 5);
  EXPECT_DOUBLE_EQ(seen().speed.back(), 0.8);
  pub_.publish(command(std::nan(""), 0.0));  // warnings still come
  // The four earlier drops plus this one make 5. The warning was logged after the five relays, so
  // once it is here, info lines from them would have arrived too and the next check needs no
  // pause.
  EXPECT_TRUE(spinUntil(
      [] { return countLog(rosgraph_msgs::Log::WARN, "dropped desired status with a non-finite value") == 5; }, 5.0));
  EXPECT_EQ(countLog(rosgraph_msgs::Log::INFO, kLine), lines);

  // Back at info, the line comes again (so its absence above was the level).
  ASSERT_EQ(std::system("rosservice call /control_deliver/set_logger_level ros.control_deliver info"), 0);
  ASSERT_TRUE(relay(command(0.5, 0.0)));
  EXPECT_TRUE(spinUntil([&] { return countLog(rosgraph_msgs::Log::INFO, kLine) == lines + 1; }, 5.0));
}
}  // namespace

int main(int argc, char** argv)
{
  // GoogleTest takes its own flags out of the arguments first, then ros::init takes the ROS
  // remappings.
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "relay_node_test");
  return RUN_ALL_TESTS();
}
