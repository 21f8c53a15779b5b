// The relay's safety stop as launched with command_timeout 0.3 s. The test
// owns the ROS clock (/use_sim_time) and plays the controller: it sends
// commands at 50 Hz, then falls silent (or its publisher goes away, as when
// the controller dies), and reads at which clock time the relay commands
// speed 0 and what it sends afterwards.
#include <string>

#include <gtest/gtest.h>
#include <rosgraph_msgs/Clock.h>

#include "relay_test_support.h"

namespace
{
using namespace relay_test;

constexpr double kTimeout = 0.3;        // command_timeout of the launch file
constexpr double kWatchdogTick = 0.02;  // watchdog_period of the launch file
constexpr double kClockStep = 0.01;

class RelaySafetyStop : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    nh_ = new ros::NodeHandle;
    speed_sub_ = nh_->subscribe("/vehicle/motor_speed_control", 1000, onSpeed);
    steer_sub_ = nh_->subscribe("/vehicle/steering_control", 1000, onSteer);
    relayLog().start(*nh_, "/control_deliver");
    diag_sub_ = nh_->subscribe("/diagnostics", 100, onDiagnostics);
    clock_pub_ = nh_->advertise<rosgraph_msgs::Clock>("/clock", 10);
    ASSERT_TRUE(spinUntil([] { return speed_sub_.getNumPublishers() > 0 && clock_pub_.getNumSubscribers() > 0; }, 20.0))
        << "relay node did not connect";
    setClock(1.0);
  }

  static void TearDownTestSuite()
  {
    for (ros::Subscriber* s : {&speed_sub_, &steer_sub_, &diag_sub_})
      s->shutdown();
    relayLog().stop();
    clock_pub_.shutdown();
  }

  static void setClock(double t)
  {
    now_ = t;
    rosgraph_msgs::Clock c;
    c.clock = ros::Time(t);
    clock_pub_.publish(c);
  }

  // Steps the clock and gives the relay the time to answer (its watchdog
  // fires on the clock message).
  static void stepClock(double dt)
  {
    const size_t before = seen().speed.size();
    setClock(now_ + dt);
    spinUntil([before] { return seen().speed.size() > before; }, 0.05);
  }

  // The controller at 50 Hz for `ticks` ticks; each command must come through.
  static void drive(ros::Publisher& pub, int ticks, double speed, double steer_deg)
  {
    ASSERT_TRUE(spinUntil([&] { return pub.getNumSubscribers() > 0; }, 10.0));
    for (int i = 0; i < ticks; ++i)
    {
      setClock(now_ + kWatchdogTick);
      spinFor(0.01);  // the clock first, so the command is stamped with it
      const size_t before = seen().steer.size();
      pub.publish(command(speed, steer_deg));
      // The speed may come after the steering on a busy machine.
      ASSERT_TRUE(
          spinUntil([before, speed]
                    { return seen().steer.size() > before && !seen().speed.empty() && seen().speed.back() == speed; },
                    5.0));
      ASSERT_EQ(seen().speed.back(), speed);
    }
    last_command_ = now_;
  }

  // Steps the clock until the relay commands speed 0; returns the clock
  // time of that command, or a negative value when none came within 2 s.
  static double awaitStop()
  {
    const double give_up = now_ + 2.0;
    while (now_ < give_up)
    {
      const size_t before = seen().speed.size();
      stepClock(kClockStep);
      for (size_t i = before; i < seen().speed.size(); ++i)
        if (seen().speed[i] == 0.0)
          return now_;
    }
    return -1.0;
  }

  // Over `seconds` of clock time after the stop: every speed command is 0,
  // no steering command comes, and the speed-0 command is repeated.
  static void expectHeldStill(double seconds)
  {
    const size_t speeds = seen().speed.size(), steers = seen().steer.size();
    for (double t = 0.0; t < seconds; t += kClockStep)
      stepClock(kClockStep);
    spinFor(0.1);
    EXPECT_EQ(seen().steer.size(), steers) << "no steering command while stopped";
    ASSERT_GT(seen().speed.size(), speeds + static_cast<size_t>(0.5 * seconds / kWatchdogTick))
        << "the speed-0 command is repeated every watchdog tick";
    for (size_t i = speeds; i < seen().speed.size(); ++i)
      ASSERT_EQ(seen().speed[i], 0.0) << "command " << i - speeds << " after the stop";
  }

  static ros::NodeHandle* nh_;
  static ros::Subscriber speed_sub_, steer_sub_, diag_sub_;
  static ros::Publisher clock_pub_;
  static double now_, last_command_;
};

ros::NodeHandle* RelaySafetyStop::nh_ = nullptr;
ros::Subscriber RelaySafetyStop::speed_sub_, RelaySafetyStop::steer_sub_, RelaySafetyStop::diag_sub_;
ros::Publisher RelaySafetyStop::clock_pub_;
double RelaySafetyStop::now_ = 0.0, RelaySafetyStop::last_command_ = 0.0;

// Runs first: the relay has heard no controller since it started, so its
// first stop comes within the timeout of its start.
TEST_F(RelaySafetyStop, RelayWithoutControllerCommandsSpeedZero)
{
  double timeout = 0.0;
  EXPECT_TRUE(ros::param::get("/control_deliver/command_timeout", timeout));
  EXPECT_EQ(timeout, kTimeout) << "config/relay_node/tracking.yaml sets the command timeout";
  EXPECT_GT(awaitStop(), 0.0);
  EXPECT_TRUE(seen().steer.empty());
}

TEST_F(RelaySafetyStop, SilentControllerStopsTheCarUntilCommandsAreBack)
{
  ros::Publisher controller = nh_->advertise<geometry_msgs::TwistStamped>("/desired_status", 10);
  drive(controller, 50, 1.2, 10.0);
  const int warnings = countLog(rosgraph_msgs::Log::WARN, "no desired status for");
  const int resumed = countLog(rosgraph_msgs::Log::INFO, "desired status back after");
  EXPECT_GE(resumed, 1) << "the first command ended the stop of the previous test";

  const double stop_at = awaitStop();
  ASSERT_GT(stop_at, 0.0) << "no speed 0 within 2 s of silence";
  EXPECT_GE(stop_at - last_command_, kTimeout - 1e-6);
  EXPECT_LE(stop_at - last_command_, kTimeout + kWatchdogTick + kClockStep + 1e-6);
  expectHeldStill(2.0);
  EXPECT_TRUE(
      spinUntil([&] { return countLog(rosgraph_msgs::Log::WARN, "no desired status for") == warnings + 1; }, 5.0));
  EXPECT_EQ(countLog(rosgraph_msgs::Log::WARN, "no desired status for"), warnings + 1) << "said once";
  std::uint8_t level = 0;
  EXPECT_TRUE(spinUntil(
      [] { return latestDiagnostic("control_deliver: commands", "safety stop") == "STOPPED (speed 0)"; }, 5.0));
  latestDiagnostic("control_deliver: commands", "safety stop", &level);
  EXPECT_EQ(level, diagnostic_msgs::DiagnosticStatus::WARN);

  drive(controller, 5, 0.7, -5.0);
  EXPECT_TRUE(
      spinUntil([&] { return countLog(rosgraph_msgs::Log::INFO, "desired status back after") == resumed + 1; }, 5.0));
  EXPECT_TRUE(spinUntil([] { return latestDiagnostic("control_deliver: commands", "safety stop") == "armed"; }, 5.0));
  controller.shutdown();
}

// The ROS clock jumps back 3 s (a bag that loops, a simulator restarted)
// while the controller is silent. Before, the last command looked 3 s in
// the future and the stop waited for the clock to catch up; now its age is
// unknown and the relay commands speed 0 at its next watchdog tick.
TEST_F(RelaySafetyStop, ClockJumpBackStopsTheCarUntilTheNextCommand)
{
  ros::Publisher controller = nh_->advertise<geometry_msgs::TwistStamped>("/desired_status", 10);
  drive(controller, 50, 0.8, 4.0);
  const int told = countLog(rosgraph_msgs::Log::WARN, "since the clock went back");
  const double jump_to = now_ - 3.0;
  const size_t before = seen().speed.size();
  setClock(jump_to);
  double stop_at = -1.0;
  for (int i = 0; i < 20 && stop_at < 0.0; ++i)
  {
    stepClock(kClockStep);
    for (size_t k = before; k < seen().speed.size() && stop_at < 0.0; ++k)
      if (seen().speed[k] == 0.0)
        stop_at = now_;
  }
  ASSERT_GT(stop_at, 0.0) << "no speed 0 within 0.2 s of the jump";
  EXPECT_LE(stop_at - jump_to, kWatchdogTick + 2 * kClockStep + 1e-6);
  expectHeldStill(1.0);
  EXPECT_TRUE(
      spinUntil([&] { return countLog(rosgraph_msgs::Log::WARN, "since the clock went back") == told + 1; }, 5.0));
  drive(controller, 5, 0.8, 4.0);  // every command comes through again
  controller.shutdown();
}

TEST_F(RelaySafetyStop, DeadControllerStopsTheCar)
{
  ros::Publisher controller = nh_->advertise<geometry_msgs::TwistStamped>("/desired_status", 10);
  drive(controller, 50, 0.9, 3.0);
  controller.shutdown();  // the controller's process is gone
  const double stop_at = awaitStop();
  ASSERT_GT(stop_at, 0.0) << "no speed 0 within 2 s of the controller's end";
  EXPECT_LE(stop_at - last_command_, kTimeout + kWatchdogTick + kClockStep + 1e-6);
  expectHeldStill(1.0);
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "relay_safety_stop_test");
  return RUN_ALL_TESTS();
}
