// The status node as started by a launch file. The test owns the ROS clock
// (/use_sim_time), so the node's 10 Hz timer fires exactly when the test
// steps the clock by 0.1 s, and the estimates are exact functions of the
// poses the test publishes in between.
#include <string>
#include <vector>

#include <diagnostic_msgs/DiagnosticArray.h>
#include <geometry_msgs/TwistStamped.h>
#include <gtest/gtest.h>
#include <ros/ros.h>
#include <ros_test_support/node_log.h>
#include <ros_test_support/spin.h>
#include <rosgraph_msgs/Clock.h>
#include <std_msgs/Float32.h>

#include "brisko_status/status_tick.h"

namespace
{
std::vector<geometry_msgs::TwistStamped> gSpeed, gAngle;
ros_test_support::NodeLog gLog;
using ros_test_support::spinUntil;
std::vector<diagnostic_msgs::DiagnosticStatus> gDiagnostics;

void onSpeed(const geometry_msgs::TwistStamped::ConstPtr& m)
{
  gSpeed.push_back(*m);
}
void onAngle(const geometry_msgs::TwistStamped::ConstPtr& m)
{
  gAngle.push_back(*m);
}
void onDiagnostics(const diagnostic_msgs::DiagnosticArray::ConstPtr& m)
{
  gDiagnostics.insert(gDiagnostics.end(), m->status.begin(), m->status.end());
}

// The value of `key` in the latest diagnostic status called `name`; "" when
// none came.
std::string latestDiagnostic(const std::string& name, const std::string& key)
{
  for (auto it = gDiagnostics.rbegin(); it != gDiagnostics.rend(); ++it)
    if (it->name == name)
    {
      for (const auto& kv : it->values)
        if (kv.key == key)
          return kv.value;
      return "";
    }
  return "";
}

int countLog(const std::string& prefix)
{
  return gLog.count(prefix, 0, ros_test_support::NodeLog::Match::kStartsWith);
}

struct Pose
{
  float x, y, yaw;
};

class StatusNode : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    nh_ = new ros::NodeHandle;
    speed_sub_ = nh_->subscribe("/vehicle_speed", 100, onSpeed);
    angle_sub_ = nh_->subscribe("/vehicle_angle", 100, onAngle);
    gLog.start(*nh_, "/brisko_status");
    diag_sub_ = nh_->subscribe("/diagnostics", 100, onDiagnostics);
    clock_pub_ = nh_->advertise<rosgraph_msgs::Clock>("/clock", 10);
    x_pub_ = nh_->advertise<std_msgs::Float32>("/the_x", 10);
    y_pub_ = nh_->advertise<std_msgs::Float32>("/the_y", 10);
    yaw_pub_ = nh_->advertise<std_msgs::Float32>("/yaw", 10);
    ASSERT_TRUE(spinUntil(
        []
        {
          return speed_sub_.getNumPublishers() > 0 && angle_sub_.getNumPublishers() > 0 &&
                 x_pub_.getNumSubscribers() > 0 && y_pub_.getNumSubscribers() > 0 && yaw_pub_.getNumSubscribers() > 0;
        },
        20.0))
        << "status node did not connect";
  }

  static void setPose(const Pose& p)
  {
    std_msgs::Float32 m;
    m.data = p.x;
    x_pub_.publish(m);
    m.data = p.y;
    y_pub_.publish(m);
    m.data = p.yaw;
    yaw_pub_.publish(m);
    // Pose and clock travel on different connections: let the pose land first.
    spinUntil([] { return false; }, 0.3);
  }

  // Steps the clock by one timer period and waits for that tick's messages.
  // The clock value is sent again until they come (the same time twice
  // starts no second tick).
  static bool tick()
  {
    now_ += ros::Duration(0, 100000000);
    const size_t before = gAngle.size();
    rosgraph_msgs::Clock c;
    c.clock = now_;
    return spinUntil(
        [&]
        {
          clock_pub_.publish(c);
          spinUntil([] { return false; }, 0.02);
          return gSpeed.size() > before && gAngle.size() > before;
        },
        5.0);
  }

  // The estimate of one tick in which the pose goes from a to b.
  static bool measure(const Pose& a, const Pose& b)
  {
    setPose(a);
    if (!tick())
      return false;
    setPose(b);
    return tick();
  }

  // The handles are static: release them while roscpp still stands, not in
  // the exit handlers after its own statics are gone.
  static void TearDownTestSuite()
  {
    for (ros::Subscriber* s : {&speed_sub_, &angle_sub_, &diag_sub_})
      s->shutdown();
    gLog.stop();
    for (ros::Publisher* p : {&clock_pub_, &x_pub_, &y_pub_, &yaw_pub_})
      p->shutdown();
  }

  static ros::NodeHandle* nh_;
  static ros::Subscriber speed_sub_, angle_sub_, diag_sub_;
  static ros::Publisher clock_pub_, x_pub_, y_pub_, yaw_pub_;
  static ros::Time now_;
};

ros::NodeHandle* StatusNode::nh_ = nullptr;
ros::Subscriber StatusNode::speed_sub_, StatusNode::angle_sub_, StatusNode::diag_sub_;
ros::Publisher StatusNode::clock_pub_, StatusNode::x_pub_, StatusNode::y_pub_, StatusNode::yaw_pub_;
ros::Time StatusNode::now_(0, 0);

// Runs first: the node has not ticked yet.
TEST_F(StatusNode, FirstTickPublishesZerosAndLogsNothing)
{
  setPose({1.0f, 2.0f, 0.5f});
  // Until the node's first tick the clock may need several steps (its timer
  // counts from the time it was created).
  bool ticked = false;
  for (int i = 0; i < 50 && !ticked; ++i)
    ticked = tick();
  ASSERT_TRUE(ticked);
  spinUntil([] { return false; }, 0.5);
  // A clock that jumps from 0 may give two ticks at the same time; the second
  // then has no elapsed time and also publishes zeros.
  ASSERT_FALSE(gSpeed.empty());
  ASSERT_EQ(gSpeed.size(), gAngle.size());
  for (size_t i = 0; i < gSpeed.size(); ++i)
  {
    EXPECT_EQ(gSpeed[i].twist.linear.x, 0.0);
    EXPECT_EQ(gAngle[i].twist.angular.x, 0.0);
    EXPECT_EQ(gSpeed[i].header.frame_id, "base_link");
    EXPECT_EQ(gAngle[i].header.frame_id, "base_link");
    EXPECT_EQ(gSpeed[i].header.stamp, now_);
  }
  EXPECT_EQ(countLog("VEHICLE_Speed"), 0);
}

// The launch file loads config/status_node/builtin.yaml: it must hold the tick's
// built-in values, so that loading it changes nothing.
TEST_F(StatusNode, BuiltinProfileFileHoldsTheBuiltInValues)
{
  const brisko_status::StatusConfig builtin;
  const struct
  {
    const char* name;
    double value;
  } params[] = {{"wheelbase", builtin.wheelbase},
                {"min_steer_speed", builtin.min_steer_speed},
                {"period", builtin.period_s},
                {"input_stale", builtin.input_stale_s}};
  for (const auto& p : params)
  {
    double loaded = -1.0;
    ASSERT_TRUE(ros::param::get(std::string("/brisko_status/") + p.name, loaded)) << p.name;
    EXPECT_EQ(loaded, p.value) << p.name;
  }
  bool console_lines = false;
  ASSERT_TRUE(ros::param::get("/brisko_status/console_lines", console_lines));
  EXPECT_EQ(console_lines, builtin.console_lines);
}

TEST_F(StatusNode, SpeedAndSteeringFromPosesOfOneTick)
{
  struct Case
  {
    const char* what;
    Pose a, b;
    double speed, angle_deg;
  };
  const Case cases[] = {
      {"straight at 1 m/s", {0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, 1.0, 0.0},
      {"heading rising 0.05 rad per tick", {0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.05f}, 1.0, 9.0903},
      {"heading falling 0.05 rad per tick", {0.0f, 0.0f, 0.05f}, {0.1f, 0.0f, 0.0f}, 1.0, -9.0903},
      {"heading from +3.1 to -3.1", {2.0f, 1.0f, 3.1f}, {2.0f, 1.1f, -3.1f}, 1.0, 14.9061},
      {"standing still while turning", {2.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.7f}, 0.0, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(measure(c.a, c.b));
    EXPECT_NEAR(gSpeed.back().twist.linear.x, c.speed, 1e-5);
    EXPECT_NEAR(gAngle.back().twist.angular.x, c.angle_deg, 1e-3);
    EXPECT_EQ(gSpeed.back().twist.angular.x, 0.0);
    EXPECT_EQ(gAngle.back().twist.linear.x, 0.0);
    EXPECT_EQ(gAngle.back().header.stamp, now_);
  }
}

TEST_F(StatusNode, PublishesFloatRoundedEstimatesAndLogsThem)
{
  // 0.1000000034 m/s from the float poses, published as the float 0.1.
  ASSERT_TRUE(measure({0.0f, 0.0f, 0.0f}, {0.006f, 0.008f, 0.0f}));
  EXPECT_EQ(gSpeed.back().twist.linear.x, 0.10000000149011612);
  ASSERT_TRUE(measure({0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}));
  EXPECT_TRUE(spinUntil([] { return countLog("VEHICLE_Speed: 1.000 m/s, Steering Angle: 0.000 deg") > 0; }, 5.0));
}
TEST_F(StatusNode, DiagnosticsShowTheEstimateByName)
{
  // The poses stop; once more than 0.5 s of clock have passed they are stale.
  setPose({0.0f, 0.0f, 0.0f});
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(tick());
  gDiagnostics.clear();
  // The statuses go out once per second of clock.
  for (int i = 0; i < 15 && latestDiagnostic("brisko_status: pose estimate", "ticks").empty(); ++i)
    ASSERT_TRUE(tick());
  ASSERT_TRUE(spinUntil([] { return !latestDiagnostic("brisko_status: pose estimate", "ticks").empty(); }, 5.0));
  const diagnostic_msgs::DiagnosticStatus* estimate = nullptr;
  for (const auto& d : gDiagnostics)
    if (d.name == "brisko_status: pose estimate")
      estimate = &d;
  ASSERT_NE(estimate, nullptr);
  EXPECT_EQ(estimate->level, diagnostic_msgs::DiagnosticStatus::WARN);
  EXPECT_NE(estimate->message.find("oldest pose topic stale"), std::string::npos) << estimate->message;
  EXPECT_NE(latestDiagnostic("brisko_status: tick rate", "Events since startup"), "");
  // The node counts the ticks it published (at most one behind the pairs seen).
  const int counted = std::stoi(latestDiagnostic("brisko_status: pose estimate", "ticks"));
  EXPECT_GE(counted, static_cast<int>(gSpeed.size()) - 1);
  EXPECT_LE(counted, static_cast<int>(gSpeed.size()) + 1);
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "status_node_test");
  return RUN_ALL_TESTS();
}
