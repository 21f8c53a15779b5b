// Drives the simulated car (on-vehicle setup) or the simulator bench through
// its real command topics and watches its pose topics. The test node's
// private parameters say which of the two it talks to:
//   ~float64 (bool), ~speed_topic, ~steer_topic, ~initial_x, ~initial_y,
//   ~initial_yaw (the start pose the node under test was given),
//   ~command_timeout (what the node under test was given, s),
//   ~pose_noise_stddev, ~yaw_noise_stddev (the noise it was given).
#include <cmath>
#include <limits>
#include <string>

#include <angles/angles.h>
#include <gtest/gtest.h>
#include <nav_msgs/Odometry.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <std_msgs/Float64.h>

#include "node_test_support.h"

using vehicle_sim_test::idleFor;
using vehicle_sim_test::Latest;
using vehicle_sim_test::repeatFor;
using vehicle_sim_test::spinUntil;

namespace
{

struct Pose
{
  double x = NAN, y = NAN, yaw = NAN;
};

class DynamicCarNodeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ros::NodeHandle priv("~");
    priv.param("float64", float64_, false);
    priv.param<std::string>("speed_topic", speed_topic_, "/velocity_command");
    priv.param<std::string>("steer_topic", steer_topic_, "/steering_angle");
    priv.param("initial_x", start_.x, 0.0);
    priv.param("initial_y", start_.y, 0.0);
    priv.param("initial_yaw", start_.yaw, 0.0);
    priv.param("command_timeout", timeout_s_, 0.5);
    priv.param("pose_noise_stddev", position_noise_, 0.0);
    priv.param("yaw_noise_stddev", yaw_noise_, 0.0);
    if (float64_)
    {
      speed_pub_ = nh_.advertise<std_msgs::Float64>(speed_topic_, 10);
      steer_pub_ = nh_.advertise<std_msgs::Float64>(steer_topic_, 10);
    }
    else
    {
      speed_pub_ = nh_.advertise<std_msgs::Float32>(speed_topic_, 10);
      steer_pub_ = nh_.advertise<std_msgs::Float32>(steer_topic_, 10);
    }
    x_sub_ = nh_.subscribe<std_msgs::Float32>("/the_x", 10, boost::ref(x_));
    y_sub_ = nh_.subscribe<std_msgs::Float32>("/the_y", 10, boost::ref(y_));
    yaw_sub_ = nh_.subscribe<std_msgs::Float32>("/yaw", 10, boost::ref(yaw_));
    true_sub_ = nh_.subscribe<nav_msgs::Odometry>("/sim/true_state", 10, boost::ref(truth_));
    ASSERT_TRUE(spinUntil(
        [this]
        {
          return x_.count > 0 && y_.count > 0 && yaw_.count > 0 && truth_.count > 0 &&
                 speed_pub_.getNumSubscribers() > 0 && steer_pub_.getNumSubscribers() > 0;
        },
        10.0))
        << "the node under test does not publish its pose or take commands";
  }

  void send(ros::Publisher& pub, double value)
  {
    if (float64_)
    {
      std_msgs::Float64 m;
      m.data = value;
      pub.publish(m);
    }
    else
    {
      std_msgs::Float32 m;
      m.data = static_cast<float>(value);
      pub.publish(m);
    }
  }

  void drive(double seconds, double speed, double steer)
  {
    repeatFor(seconds,
              [&]
              {
                send(steer_pub_, steer);
                send(speed_pub_, speed);
              });
  }

  // Pose after the next full set of pose messages published after the ones
  // already under way.
  Pose pose()
  {
    idleFor(0.05);
    const int x0 = x_.count, y0 = y_.count, yaw0 = yaw_.count;
    EXPECT_TRUE(spinUntil([&] { return x_.count > x0 && y_.count > y0 && yaw_.count > yaw0; }, 2.0));
    return {x_.msg->data, y_.msg->data, yaw_.msg->data};
  }

  double trueSpeed() const { return truth_.msg->twist.twist.linear.x; }

  ros::NodeHandle nh_;
  bool float64_ = false;
  std::string speed_topic_, steer_topic_;
  Pose start_;
  double timeout_s_ = 0.5;
  double position_noise_ = 0.0, yaw_noise_ = 0.0;
  ros::Publisher speed_pub_, steer_pub_;
  ros::Subscriber x_sub_, y_sub_, yaw_sub_, true_sub_;
  Latest<std_msgs::Float32> x_, y_, yaw_;
  Latest<nav_msgs::Odometry> truth_;
};

double wrap(double a)
{
  return angles::normalize_angle(a);
}

// The node keeps its state across the cases, so they run as one story.
TEST_F(DynamicCarNodeTest, CommandsInPoseOut)
{
  // Standing at the start pose, publishing it steadily.
  const Pose p0 = pose();
  EXPECT_NEAR(p0.x, start_.x, 1e-5);
  EXPECT_NEAR(p0.y, start_.y, 1e-5);
  EXPECT_NEAR(wrap(p0.yaw - start_.yaw), 0.0, 1e-5);
  const int before = x_.count;
  idleFor(0.5);
  EXPECT_GE(x_.count - before, 15) << "pose rate far below 50 Hz";

  // Garbage commands are ignored: the car stays where it is.
  const double inf = std::numeric_limits<double>::infinity();
  repeatFor(0.6,
            [&]
            {
              send(speed_pub_, std::nan(""));
              send(steer_pub_, inf);
              send(speed_pub_, 1e6);
            });
  const Pose p1 = pose();
  EXPECT_EQ(p1.x, p0.x);
  EXPECT_EQ(p1.y, p0.y);
  EXPECT_EQ(p1.yaw, p0.yaw);

  // Straight ahead at 0.6 m/s along the start heading.
  drive(2.0, 0.6, 0.0);
  const Pose p2 = pose();
  const double dx = p2.x - p0.x, dy = p2.y - p0.y;
  const double run = std::hypot(dx, dy);
  EXPECT_NEAR(wrap(std::atan2(dy, dx) - start_.yaw), 0.0, 0.01);
  EXPECT_NEAR(run, 0.6 * (2.0 - 0.2), 0.25);  // less the drive's 0.2 s lag; timing slack
  EXPECT_NEAR(trueSpeed(), 0.6, 0.01);
  EXPECT_NEAR(wrap(p2.yaw - start_.yaw), 0.0, 1e-4);

  // A garbage speed amid good steering commands keeps the car at 0.6 m/s.
  repeatFor(0.4,
            [&]
            {
              send(speed_pub_, std::nan(""));
              send(steer_pub_, 0.0);
              send(speed_pub_, 0.6);
            });
  EXPECT_NEAR(trueSpeed(), 0.6, 0.01);

  // Positive steering turns left: yaw grows by about v tan(delta) / L per s.
  drive(2.0, 0.6, 0.3);
  const Pose p3 = pose();
  const double turned = wrap(p3.yaw - p2.yaw);
  EXPECT_GT(turned, 0.6);
  EXPECT_LT(turned, 1.6);
  EXPECT_TRUE(std::isfinite(p3.x) && std::isfinite(p3.y));

  // Commands stop: after the timeout the car brakes to rest and stays.
  idleFor(timeout_s_ + 2.0);
  EXPECT_EQ(trueSpeed(), 0.0);
  const Pose p4 = pose();
  idleFor(0.5);
  const Pose p5 = pose();
  EXPECT_EQ(p5.x, p4.x);
  EXPECT_EQ(p5.y, p4.y);
  EXPECT_EQ(p5.yaw, p4.yaw);
}

// The noise lies on the published pose only: the true state stays exact.
TEST_F(DynamicCarNodeTest, NoiseOnThePoseNotOnTheTruth)
{
  ASSERT_GT(position_noise_, 0.0);
  ASSERT_GT(yaw_noise_, 0.0);
  double sx = 0, sy = 0, syaw = 0;
  int n = 0;
  for (; n < 100; ++n)
  {
    const Pose p = pose();
    sx += (p.x - start_.x) * (p.x - start_.x);
    sy += (p.y - start_.y) * (p.y - start_.y);
    syaw += wrap(p.yaw - start_.yaw) * wrap(p.yaw - start_.yaw);
    EXPECT_EQ(truth_.msg->pose.pose.position.x, start_.x);
    EXPECT_EQ(truth_.msg->pose.pose.position.y, start_.y);
  }
  // 100 samples: the measured deviation lies within 25 % (3.5 standard errors).
  EXPECT_NEAR(std::sqrt(sx / n), position_noise_, 0.25 * position_noise_);
  EXPECT_NEAR(std::sqrt(sy / n), position_noise_, 0.25 * position_noise_);
  EXPECT_NEAR(std::sqrt(syaw / n), yaw_noise_, 0.25 * yaw_noise_);
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "dynamic_car_node_test");
  ros::NodeHandle nh;
  return RUN_ALL_TESTS();
}
