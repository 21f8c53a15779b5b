// The relay node as started by a launch file, driven over its real topics.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <geometry_msgs/TwistStamped.h>
#include <gtest/gtest.h>
#include <ros/ros.h>
#include <rosgraph_msgs/Log.h>
#include <std_msgs/Float64.h>

namespace
{
struct Seen
{
  std::vector<double> speed;
  std::vector<double> steer;
  std::vector<rosgraph_msgs::Log> log;
};

Seen gSeen;

void onSpeed(const std_msgs::Float64::ConstPtr& m) { gSeen.speed.push_back(m->data); }
void onSteer(const std_msgs::Float64::ConstPtr& m) { gSeen.steer.push_back(m->data); }
void onLog(const rosgraph_msgs::Log::ConstPtr& m)
{
  if (m->name == "/control_deliver")
    gSeen.log.push_back(*m);
}

template <class Pred>
bool spinUntil(Pred done, double seconds)
{
  const ros::WallTime end = ros::WallTime::now() + ros::WallDuration(seconds);
  while (ros::ok() && ros::WallTime::now() < end)
  {
    ros::spinOnce();
    if (done())
      return true;
    ros::WallDuration(0.005).sleep();
  }
  return done();
}

void spinFor(double seconds)
{
  spinUntil([] { return false; }, seconds);
}

bool logged(std::uint8_t level, const std::string& text)
{
  for (const auto& l : gSeen.log)
    if (l.level == level && l.msg == text)
      return true;
  return false;
}

geometry_msgs::TwistStamped command(double speed, double steer_deg)
{
  geometry_msgs::TwistStamped m;
  m.twist.linear.x = speed;
  m.twist.angular.x = steer_deg;
  return m;
}

class RelayNode : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    nh_ = new ros::NodeHandle;
    speed_sub_ = nh_->subscribe("/vehicle/motor_speed_control", 100, onSpeed);
    steer_sub_ = nh_->subscribe("/vehicle/steering_control", 100, onSteer);
    log_sub_ = nh_->subscribe("/rosout", 1000, onLog);
    pub_ = nh_->advertise<geometry_msgs::TwistStamped>("/desired_status", 100);
    ASSERT_TRUE(spinUntil(
        [] {
          return speed_sub_.getNumPublishers() > 0 && steer_sub_.getNumPublishers() > 0 &&
                 pub_.getNumSubscribers() > 0;
        },
        20.0))
        << "relay node did not connect";
  }

  // Sends one message and waits for the pair of commands it yields.
  static bool relay(const geometry_msgs::TwistStamped& m)
  {
    const size_t before = gSeen.steer.size();
    pub_.publish(m);
    return spinUntil(
        [before] { return gSeen.speed.size() > before && gSeen.steer.size() > before; }, 5.0);
  }

  static ros::NodeHandle* nh_;
  static ros::Subscriber speed_sub_, steer_sub_, log_sub_;
  static ros::Publisher pub_;
};

ros::NodeHandle* RelayNode::nh_ = nullptr;
ros::Subscriber RelayNode::speed_sub_, RelayNode::steer_sub_, RelayNode::log_sub_;
ros::Publisher RelayNode::pub_;

// Runs first (gtest keeps the order of definition): nothing has been sent yet.
TEST_F(RelayNode, PublishesNothingWithoutInput)
{
  spinFor(1.5);
  EXPECT_TRUE(gSeen.speed.empty());
  EXPECT_TRUE(gSeen.steer.empty());
}

TEST_F(RelayNode, ConvertsSpeedAndSteeringAsTheyCome)
{
  struct Case
  {
    double speed, steer_deg;
    double want_speed, want_rad;
  };
  const double pi = 3.141592653589793;
  const Case cases[] = {
      {1.5, 30.0, 1.5, 0.5235987755982988},
      {0.6, -180.0, 0.6, -pi},
      {-0.4, 0.0, -0.4, 0.0},          // negative speed unchanged, zero angle exactly zero
      {1e6, 720.0, 1e6, 4.0 * pi},     // no limits of any kind
      {0.0, -12.5, 0.0, -12.5 * pi / 180.0},
      {0.5, 1e308, 0.5, 1e308 / 180.0 * pi},  // finite, though 1e308 * pi is not
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", steer " << c.steer_deg);
    ASSERT_TRUE(relay(command(c.speed, c.steer_deg)));
    EXPECT_EQ(gSeen.speed.back(), c.want_speed);
    EXPECT_DOUBLE_EQ(gSeen.steer.back(), c.want_rad);
    if (c.steer_deg == 0.0)
      EXPECT_EQ(gSeen.steer.back(), 0.0);
  }
  EXPECT_EQ(gSeen.speed.size(), gSeen.steer.size());
  ASSERT_TRUE(spinUntil(
      [] {
        return logged(rosgraph_msgs::Log::INFO,
                      "Control Deliver: Received desired status - Speed: 1.500 m/s, Steering: "
                      "30.000 deg (converted to 0.524 rad)");
      },
      5.0));
}

TEST_F(RelayNode, IgnoresHeaderAndOtherTwistFields)
{
  geometry_msgs::TwistStamped m = command(2.0, 10.0);
  m.header.seq = 77;
  m.header.stamp = ros::Time(123, 456);
  m.header.frame_id = "somewhere";
  m.twist.linear.y = 7.0;
  m.twist.linear.z = -3.0;
  m.twist.angular.y = 5.0;
  m.twist.angular.z = 9.0;
  ASSERT_TRUE(relay(m));
  EXPECT_EQ(gSeen.speed.back(), 2.0);
  EXPECT_DOUBLE_EQ(gSeen.steer.back(), 0.17453292519943295);
}

TEST_F(RelayNode, DropsNonFiniteCommandsWithAWarning)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const size_t before = gSeen.speed.size();
  for (const auto& m : {command(nan, 1.0), command(0.5, inf), command(-inf, 0.0), command(0.5, nan)})
    pub_.publish(m);
  // A finite command after them: the next pair the relay sends must be this one.
  ASSERT_TRUE(relay(command(0.25, 5.0)));
  spinFor(0.5);
  ASSERT_EQ(gSeen.speed.size(), before + 1);
  ASSERT_EQ(gSeen.steer.size(), before + 1);
  EXPECT_EQ(gSeen.speed.back(), 0.25);
  EXPECT_DOUBLE_EQ(gSeen.steer.back(), 5.0 * 3.141592653589793 / 180.0);
  for (double v : gSeen.speed)
    EXPECT_TRUE(std::isfinite(v));
  for (double v : gSeen.steer)
    EXPECT_TRUE(std::isfinite(v));
  EXPECT_TRUE(spinUntil(
      [] {
        int warnings = 0;
        for (const auto& l : gSeen.log)
          if (l.level == rosgraph_msgs::Log::WARN &&
              l.msg.find("dropped desired status with a non-finite value") != std::string::npos)
            ++warnings;
        return warnings == 4;
      },
      5.0));
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "relay_node_test");
  return RUN_ALL_TESTS();
}
