// The on-vehicle node's pose timeout at simulated time, the test playing the
// pose source and the ROS clock: with one of the three pose topics silent
// the car gets speed 0 (before, any one topic kept the stop off), and a
// clock that jumps back while no pose comes stops it at once (before, the
// last pose looked 3 s in the future and the stop waited for the clock to
// catch up).
#include <string>
#include <vector>

#include <geometry_msgs/TwistStamped.h>
#include <gtest/gtest.h>
#include <ros/ros.h>
#include <rosgraph_msgs/Clock.h>
#include <std_msgs/Float32.h>

#include <ros_test_support/node_log.h>
#include <ros_test_support/spin.h>

namespace
{
using ros_test_support::spinUntil;

constexpr double kStep = 0.02;  // the node's tick and the pose period

class VehiclePoseClock : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    nh_ = new ros::NodeHandle;
    log_.start(*nh_, "/controller_nmpc");
    commands_sub_ = nh_->subscribe("/desired_status", 1000, onCommand);
    clock_ = nh_->advertise<rosgraph_msgs::Clock>("/clock", 10);
    x_ = nh_->advertise<std_msgs::Float32>("/the_x", 10);
    y_ = nh_->advertise<std_msgs::Float32>("/the_y", 10);
    yaw_ = nh_->advertise<std_msgs::Float32>("/yaw", 10);
    setClock(100.0);  // far enough from 0 for the jump back
    // The node sleeps 0.5 s of the clock before it loads its track: keep the
    // clock and the pose going until it ticks.
    ASSERT_TRUE(spinUntil(
        []
        {
          step(true, true, true);
          return commands_.size() > 20;
        },
        90.0))
        << "the node did not start ticking";
  }

  static void TearDownTestSuite()
  {
    for (ros::Publisher* p : {&clock_, &x_, &y_, &yaw_})
      p->shutdown();
    commands_sub_.shutdown();
    log_.stop();
  }

  static void onCommand(const geometry_msgs::TwistStamped::ConstPtr& m) { commands_.push_back(m->twist.linear.x); }

  static void setClock(double t)
  {
    now_ = t;
    rosgraph_msgs::Clock c;
    c.clock = ros::Time(t);
    clock_.publish(c);
  }

  static void publish(ros::Publisher& p, float value)
  {
    std_msgs::Float32 m;
    m.data = value;
    p.publish(m);
  }

  // The pose topics asked for (the node's built-in start pose), then one
  // step of the clock, and the wall time for the node to tick on it.
  static void step(bool x, bool y, bool yaw)
  {
    if (x)
      publish(x_, 6.0f);
    if (y)
      publish(y_, 3.5f);
    if (yaw)
      publish(yaw_, 1.6346073f);
    ros_test_support::spinFor(0.004);
    const size_t before = commands_.size();
    setClock(now_ + kStep);
    spinUntil([before] { return commands_.size() > before; }, 0.1);
  }

  // Steps with the topics asked for; the index (from 0) of the first step
  // after which a speed-0 command came, -1 for none.
  static int firstStopWithin(int steps, bool x, bool y, bool yaw)
  {
    for (int i = 0; i < steps; ++i)
    {
      const size_t before = commands_.size();
      step(x, y, yaw);
      for (size_t k = before; k < commands_.size(); ++k)
        if (commands_[k] == 0.0)
          return i;
    }
    return -1;
  }

  // Steps with all three topics until the node commands its speed again.
  static bool drivesAgain()
  {
    for (int i = 0; i < 50; ++i)
    {
      step(true, true, true);
      if (!commands_.empty() && commands_.back() > 0.0)
        return true;
    }
    return false;
  }

  static ros::NodeHandle* nh_;
  static ros_test_support::NodeLog log_;
  static ros::Subscriber commands_sub_;
  static ros::Publisher clock_, x_, y_, yaw_;
  static std::vector<double> commands_;
  static double now_;
};

ros::NodeHandle* VehiclePoseClock::nh_ = nullptr;
ros_test_support::NodeLog VehiclePoseClock::log_;
ros::Subscriber VehiclePoseClock::commands_sub_;
ros::Publisher VehiclePoseClock::clock_, VehiclePoseClock::x_, VehiclePoseClock::y_, VehiclePoseClock::yaw_;
std::vector<double> VehiclePoseClock::commands_;
double VehiclePoseClock::now_ = 0.0;

TEST_F(VehiclePoseClock, EveryPoseTopicMustArrive)
{
  ASSERT_TRUE(drivesAgain()) << "the node never drives with all three topics";
  struct Case
  {
    bool x, y, yaw;
    const char* silent;
  };
  const Case cases[] = {{false, false, true, "/the_x"}, {true, true, false, "/yaw"}, {true, false, true, "/the_y"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.silent);
    const int told = log_.count(std::string("on ") + c.silent + " (pose_timeout", rosgraph_msgs::Log::WARN);
    const int stop = firstStopWithin(40, c.x, c.y, c.yaw);
    ASSERT_GE(stop, 0) << "no speed 0 within 0.8 s with " << c.silent << " silent";
    // 0.2 s is ten steps; the command of the tick that sees it comes a step later.
    EXPECT_GE(stop, 8);
    EXPECT_LE(stop, 12);
    EXPECT_TRUE(spinUntil(
        [&] { return log_.count(std::string("on ") + c.silent + " (pose_timeout", rosgraph_msgs::Log::WARN) > told; },
        5.0))
        << "the stop's line names the silent topic";
    ASSERT_TRUE(drivesAgain());
  }
}

TEST_F(VehiclePoseClock, ClockJumpBackStopsTheCarUntilPosesAreBack)
{
  ASSERT_TRUE(drivesAgain());
  setClock(now_ - 3.0);
  const int stop = firstStopWithin(8, false, false, false);
  ASSERT_GE(stop, 0) << "no speed 0 within 8 steps of the jump";
  EXPECT_LE(stop, 2) << "the stop came only as the pose aged, not at the jump";
  EXPECT_TRUE(spinUntil([] { return log_.count("since the clock went back", rosgraph_msgs::Log::WARN) >= 1; }, 5.0));
  EXPECT_TRUE(drivesAgain());
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "vehicle_pose_clock_rostest");
  return RUN_ALL_TESTS();
}
