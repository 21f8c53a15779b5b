// Drives the kinematic car simulator through "cmd_vel" and "simulator_reset",
// the way the simulator MPC node does, and watches "car_state".
#include <cmath>
#include <limits>

#include <car_model/car_state.h>
#include <car_model/simulator_reset.h>
#include <geometry_msgs/Twist.h>
#include <gtest/gtest.h>
#include <nav_msgs/Odometry.h>
#include <ros/ros.h>

#include "node_test_support.h"

using vehicle_sim_test::idleFor;
using vehicle_sim_test::Latest;
using vehicle_sim_test::repeatFor;
using vehicle_sim_test::spinUntil;

namespace
{

class CarSimNodeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ros::NodeHandle("~").param("command_timeout", timeout_s_, 0.5);
    cmd_pub_ = nh_.advertise<geometry_msgs::Twist>("cmd_vel", 10);
    state_sub_ = nh_.subscribe<car_model::car_state>("car_state", 10, boost::ref(state_));
    true_sub_ = nh_.subscribe<nav_msgs::Odometry>("sim/true_state", 10, boost::ref(truth_));
    reset_ = nh_.serviceClient<car_model::simulator_reset>("simulator_reset");
    ASSERT_TRUE(reset_.waitForExistence(ros::Duration(10.0)));
    ASSERT_TRUE(
        spinUntil([this] { return state_.count > 0 && truth_.count > 0 && cmd_pub_.getNumSubscribers() > 0; }, 10.0));
  }

  bool reset(double x, double y, double yaw)
  {
    car_model::simulator_reset srv;
    srv.request.x = x;
    srv.request.y = y;
    srv.request.yaw = yaw;
    return reset_.call(srv);
  }

  void command(double accel, double steer)
  {
    geometry_msgs::Twist t;
    t.linear.x = accel;
    t.angular.z = steer;
    cmd_pub_.publish(t);
  }

  // The first state published after the messages already under way.
  car_model::car_state next()
  {
    idleFor(0.05);
    const int n = state_.count;
    EXPECT_TRUE(spinUntil([&] { return state_.count > n; }, 2.0));
    return *state_.msg;
  }

  // Waits for a state at the pose (x, y, phi) and returns it.
  car_model::car_state stateAt(double x, double y, double phi)
  {
    EXPECT_TRUE(spinUntil(
        [&] { return state_.msg->x == x && state_.msg->y == y && std::fabs(state_.msg->phi - phi) < 1e-12; }, 2.0))
        << "no car_state at (" << x << ", " << y << ", " << phi << ")";
    return *state_.msg;
  }

  ros::NodeHandle nh_;
  double timeout_s_ = 0.5;
  ros::Publisher cmd_pub_;
  ros::Subscriber state_sub_, true_sub_;
  ros::ServiceClient reset_;
  Latest<car_model::car_state> state_;
  Latest<nav_msgs::Odometry> truth_;
};

double speedOf(const car_model::car_state& s)
{
  return std::hypot(s.v_x, s.v_y);
}

TEST_F(CarSimNodeTest, ResetPlacesTheCarAtRest)
{
  ASSERT_TRUE(reset(1.0, -2.0, 0.5));
  car_model::car_state s = stateAt(1.0, -2.0, 0.5);
  EXPECT_EQ(s.v_x, 0.0);
  EXPECT_EQ(s.r, 0.0);
  s = next();  // and it stays there
  EXPECT_EQ(s.x, 1.0);
  EXPECT_EQ(s.y, -2.0);
  // A heading of 3 pi / 2 is reported as -pi / 2.
  ASSERT_TRUE(reset(3.0, 4.0, 1.5 * M_PI));
  stateAt(3.0, 4.0, -0.5 * M_PI);
  // A pose that is not finite is refused and the car stays.
  EXPECT_FALSE(reset(std::nan(""), 0.0, 0.0));
  EXPECT_FALSE(reset(0.0, 0.0, std::numeric_limits<double>::infinity()));
  s = next();
  EXPECT_DOUBLE_EQ(s.x, 3.0);
  EXPECT_DOUBLE_EQ(s.y, 4.0);
}

TEST_F(CarSimNodeTest, AccelerationCommandsMoveTheCarAndGarbageIsIgnored)
{
  ASSERT_TRUE(reset(1.0, -2.0, 0.5));
  repeatFor(1.0, [&] { command(1.0, 0.0); });
  const car_model::car_state s1 = next();
  EXPECT_NEAR(s1.v_x, 1.0, 0.15);  // 1 s at 1 m/s^2, timing slack
  EXPECT_EQ(s1.v_y, 0.0);
  EXPECT_NEAR(std::atan2(s1.y + 2.0, s1.x - 1.0), 0.5, 1e-9);
  EXPECT_NEAR(std::hypot(s1.x - 1.0, s1.y + 2.0), 0.5 * s1.v_x * s1.v_x, 0.05);

  // Cruise (zero acceleration), then the same with garbage between the good
  // commands: none of it, not even half of a message, may change the speed.
  repeatFor(0.2, [&] { command(0.0, 0.0); });
  const car_model::car_state cruise = next();
  const double inf = std::numeric_limits<double>::infinity();
  repeatFor(0.5,
            [&]
            {
              command(std::nan(""), 0.0);
              command(0.0, 0.0);
              command(1.0, inf);
              command(500.0, 0.0);
            });
  const car_model::car_state s2 = next();
  EXPECT_NEAR(speedOf(s2), speedOf(cruise), 1e-9);
  EXPECT_EQ(s2.v_y, 0.0);
  EXPECT_NEAR(std::atan2(s2.y + 2.0, s2.x - 1.0), 0.5, 1e-9);

  // Steering left turns the heading up.
  repeatFor(0.5, [&] { command(0.0, 0.3); });
  const car_model::car_state s3 = next();
  EXPECT_GT(s3.r, 0.5);
  EXPECT_GT(s3.phi, s2.phi + 0.2);
  EXPECT_GT(s3.v_y, 0.0);
}

TEST_F(CarSimNodeTest, StaleCommandBringsTheCarToRest)
{
  ASSERT_TRUE(reset(0.0, 0.0, 0.0));
  repeatFor(1.0, [&] { command(1.5, 0.1); });
  EXPECT_GT(speedOf(next()), 1.0);
  // Braking at 2 m/s^2 after the timeout.
  idleFor(timeout_s_ + 1.5);
  const car_model::car_state a = next();
  EXPECT_EQ(speedOf(a), 0.0);
  idleFor(0.3);
  const car_model::car_state b = next();
  EXPECT_EQ(b.x, a.x);
  EXPECT_EQ(b.y, a.y);
  EXPECT_EQ(truth_.msg->twist.twist.linear.x, 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "car_sim_node_test");
  ros::NodeHandle nh;
  return RUN_ALL_TESTS();
}
