// What the on-vehicle node publishes beside its built-in topics, as a launch
// file starts it without a pose source and with the pose timeout on: the
// typed record on "/vehicle_record", the transform map -> its pose, its
// statuses on "/diagnostics", and speed 0 once no pose came for 0.2 s.
#include <cmath>
#include <string>
#include <vector>

#include <diagnostic_msgs/DiagnosticArray.h>
#include <geometry_msgs/TwistStamped.h>
#include <gtest/gtest.h>
#include <ros/ros.h>
#include <std_msgs/String.h>
#include <tf2_msgs/TFMessage.h>
#include <tracking_msgs/TickRecord.h>

#include <ros_test_support/vehicle_node.h>

namespace
{
// Keeps each received message in arrival order. Nothing here trims or clears the list, so an index
// counted from the start keeps its meaning, but growth can move the elements and end pointers into
// it.
template <class M>
struct All
{
  void on(const typename M::ConstPtr& m) { seen.push_back(*m); }
  std::vector<M> seen;
};

// Equal as the log line's default stream format (6 significant digits) prints it.
bool sameAsPrinted(double printed, double value)
{
  // Six significant digits round by at most 5e-6 of the value. So 0.123457 matches 0.123456789:
  // the difference is 2.1e-7, the tolerance 6.2e-7. The floor keeps the tolerance above zero for
  // value 0. A NaN on either side matches nothing.
  return std::fabs(printed - value) <= 5e-6 * std::max(std::fabs(value), 1e-300);
}

// The order is the column order of the log line, since entry k is compared with printed column k.
// Moving a field here breaks the match even when the record is right.
std::vector<double> figures(const tracking_msgs::TickRecord& r)
{
  return {r.v_y,          r.r,         r.v_y_noisy, r.r_noisy, r.state_r,   r.state_v_y,
          r.state_v_x,    r.state_yaw, r.state_x,   r.state_y, r.steer_deg, r.force,
          r.reject_count, r.e_y,       r.e_psi,     r.t_tick,  r.t_ref,     r.t_ctrl};
}

class VehicleAdditions : public ::testing::Test
{
protected:
  // Runs once for the whole suite, so the tests share one growing history of messages that starts
  // with the node's first ticks, as far as the subscriptions catch them.
  static void SetUpTestSuite()
  {
    // Made here and not as a static object, because a NodeHandle needs ros::init, which main calls
    // first.
    nh_ = new ros::NodeHandle;
    rosout_.start(*nh_, "/controller_nmpc");
    // The callbacks write into static members, which outlive the subscriptions. The deep queue
    // holds what arrives between two spins.
    subs_.push_back(nh_->subscribe("/vehicle_state", 1000, &All<std_msgs::String>::on, &lines_));
    subs_.push_back(nh_->subscribe("/vehicle_record", 1000, &All<tracking_msgs::TickRecord>::on, &records_));
    subs_.push_back(nh_->subscribe("/desired_status", 1000, &All<geometry_msgs::TwistStamped>::on, &commands_));
    subs_.push_back(nh_->subscribe("/tf", 1000, &All<tf2_msgs::TFMessage>::on, &tf_));
    subs_.push_back(nh_->subscribe("/diagnostics", 100, &All<diagnostic_msgs::DiagnosticArray>::on, &diagnostics_));
    // More than 50 of each gives the tests enough to index: one goes back 20 lines from the end,
    // another starts at record 11.
    ASSERT_TRUE(NodeTest::spinUntil([] { return records_.seen.size() > 50 && lines_.seen.size() > 50; }, 60.0))
        << "the node did not start ticking";
  }

  // The subscribers are static, so they are shut down here, while roscpp still stands, and not
  // during static destruction.
  static void TearDownTestSuite()
  {
    for (ros::Subscriber& s : subs_)
      s.shutdown();
    rosout_.stop();
  }

  // The latest status called `name`, or nullptr.
  static const diagnostic_msgs::DiagnosticStatus* status(const std::string& name)
  {
    // Searches the newest array first, then older ones, because an array need not hold every name.
    // The pointer returned leads into diagnostics_.seen and holds only until the next message is
    // appended.
    for (auto a = diagnostics_.seen.rbegin(); a != diagnostics_.seen.rend(); ++a)
      for (const auto& s : a->status)
        if (s.name == name)
          return &s;
    return nullptr;
  }

  // A missing key gives a text such as "(no pose age (s))", which shows up in the failure message
  // of a comparison instead of ending the test.
  static std::string value(const diagnostic_msgs::DiagnosticStatus& s, const std::string& key)
  {
    for (const auto& kv : s.values)
      if (kv.key == key)
        return kv.value;
    return "(no " + key + ")";
  }

  static ros::NodeHandle* nh_;
  static NodeTest::NodeLog rosout_;
  static std::vector<ros::Subscriber> subs_;
  static All<std_msgs::String> lines_;
  static All<tracking_msgs::TickRecord> records_;
  static All<geometry_msgs::TwistStamped> commands_;
  static All<tf2_msgs::TFMessage> tf_;
  static All<diagnostic_msgs::DiagnosticArray> diagnostics_;
};

ros::NodeHandle* VehicleAdditions::nh_ = nullptr;
NodeTest::NodeLog VehicleAdditions::rosout_;
std::vector<ros::Subscriber> VehicleAdditions::subs_;
All<std_msgs::String> VehicleAdditions::lines_;
All<tracking_msgs::TickRecord> VehicleAdditions::records_;
All<geometry_msgs::TwistStamped> VehicleAdditions::commands_;
All<tf2_msgs::TFMessage> VehicleAdditions::tf_;
All<diagnostic_msgs::DiagnosticArray> VehicleAdditions::diagnostics_;

TEST_F(VehicleAdditions, RecordHoldsTheLogLineFiguresByName)
{
  // Every log line of the last ticks has its record, field by field.
  const size_t lines = lines_.seen.size();
  int matched = 0;
  // The subtraction is unsigned and needs at least 20 lines; the wait in the suite's setup gives
  // more than 50.
  for (size_t i = lines - 20; i < lines; ++i)
  {
    std::vector<double> printed;
    ASSERT_TRUE(NodeTest::parseLogLine(lines_.seen[i].data, &printed));
    ASSERT_EQ(printed.size(), 18u);
    // Looks through all records instead of using the same index, since the two subscriptions may
    // have caught a different first tick.
    for (const auto& rec : records_.seen)
    {
      const std::vector<double> f = figures(rec);
      bool same = true;
      for (size_t k = 0; k < 18 && same; ++k)
        same = sameAsPrinted(printed[k], f[k]);
      if (same)
      {
        // Counted once per line, as the break follows; the final count of 20 therefore means that
        // no line went without a record.
        ++matched;
        EXPECT_EQ(rec.header.frame_id, "map");
        break;
      }
    }
  }
  EXPECT_EQ(matched, 20);
}

TEST_F(VehicleAdditions, TransformFromMapToTheControllersPose)
{
  ASSERT_TRUE(NodeTest::spinUntil([] { return tf_.seen.size() > 10; }, 5.0));
  // Without a pose source the tick starts from its own model: the pose of
  // the transform is the record's model state.
  int matched = 0;
  for (const auto& msg : tf_.seen)
    for (const auto& t : msg.transforms)
    {
      // Other transforms may travel on /tf, so just the controller's own child frame is checked.
      if (t.child_frame_id != "controller_nmpc_pose")
        continue;
      EXPECT_EQ(t.header.frame_id, "map");
      // Transform and record are paired by exactly equal stamps. A transform without such a record
      // is passed over, not failed.
      for (const auto& rec : records_.seen)
        if (rec.header.stamp == t.header.stamp)
        {
          EXPECT_DOUBLE_EQ(t.transform.translation.x, rec.state_x);
          EXPECT_DOUBLE_EQ(t.transform.translation.y, rec.state_y);
          // For a turn about z the quaternion holds z = sin(yaw/2) and w = cos(yaw/2), so 0.1494
          // and 0.9888 give back 0.3. The model's yaw may have counted full turns, and the
          // remainder brings it into -pi to pi.
          EXPECT_NEAR(2.0 * std::atan2(t.transform.rotation.z, t.transform.rotation.w),
                      std::remainder(rec.state_yaw, 2.0 * M_PI), 1e-9);
          ++matched;
        }
    }
  // Without this count the test would pass when no stamp matched and nothing was compared.
  EXPECT_GT(matched, 10);
}

TEST_F(VehicleAdditions, NoPoseSourceStopsTheCarOnceAndForAll)
{
  ASSERT_GT(commands_.seen.size(), 50u);
  // From 0.2 s after the first tick on (ticks 0 to 9 may still say 0.6, and
  // the first of them may have gone before this test listened), speed 0.
  for (size_t i = 11; i < commands_.seen.size(); ++i)
  {
    // Fatal on purpose: one command that moves again ends the test instead of repeating the
    // failure for each later one.
    ASSERT_EQ(commands_.seen[i].twist.linear.x, 0.0) << "command " << i;
    ASSERT_TRUE(std::isfinite(commands_.seen[i].twist.angular.x));
  }
  for (size_t i = 11; i < records_.seen.size(); ++i)
  {
    ASSERT_TRUE(records_.seen[i].safety_stop) << "record " << i;
    ASSERT_EQ(records_.seen[i].speed_command, 0.0);
  }
  // Exactly one warning although many stopped ticks follow: it marks the change to the stop, not
  // each tick spent in it.
  EXPECT_EQ(rosout_.count("Safety stop (pose timeout): no pose for", rosgraph_msgs::Log::WARN), 1);
}

TEST_F(VehicleAdditions, DiagnosticsShowTheControllerByName)
{
  // The references taken below point into the stored arrays, so no message may be appended while
  // they are in use.
  ASSERT_TRUE(NodeTest::spinUntil([] { return status("controller_nmpc: controller") != nullptr; }, 5.0));
  const diagnostic_msgs::DiagnosticStatus& stops = *status("controller_nmpc: safety stops");
  EXPECT_EQ(value(stops, "pose timeout"), "STOPPED (speed 0)");
  EXPECT_EQ(value(stops, "track error"), "off");
  EXPECT_EQ(value(stops, "no answer"), "off");
  EXPECT_EQ(stops.level, diagnostic_msgs::DiagnosticStatus::WARN);
  const diagnostic_msgs::DiagnosticStatus& inputs = *status("controller_nmpc: inputs");
  // The age is infinite because no pose has ever come, which also puts the inputs at WARN.
  EXPECT_EQ(value(inputs, "pose age (s)"), "inf");
  EXPECT_EQ(inputs.level, diagnostic_msgs::DiagnosticStatus::WARN);
  const diagnostic_msgs::DiagnosticStatus& controller = *status("controller_nmpc: controller");
  // std::stoi throws if the key is missing, since the text then starts with a bracket.
  EXPECT_GT(std::stoi(value(controller, "solver ran through (code 0)")), 10);
  EXPECT_EQ(value(controller, "problems refused (code < 0)"), "0");
  ASSERT_NE(status("controller_nmpc: tick rate"), nullptr);
}
}  // namespace

int main(int argc, char** argv)
{
  // Both calls take their own arguments out of argv, and ros::init has to come before the suite's
  // setup makes a NodeHandle.
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "vehicle_additions_rostest");
  return RUN_ALL_TESTS();
}
