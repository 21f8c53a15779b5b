// The on-vehicle node with the racing profile, as a launch file starts it:
// the track's speed profile latched on "speed_profile" (a line strip in
// "map", coloured from blue at rest to red at the fastest), and the racing
// figures of "/vehicle_record".
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <tracking_msgs/TickRecord.h>
#include <visualization_msgs/Marker.h>

#include <ros_test_support/vehicle_node.h>

namespace
{
TEST(VehicleRacing, SpeedProfileLatchedAndRecordFigures)
{
  ros::NodeHandle nh;
  std::vector<visualization_msgs::Marker> markers;
  std::vector<tracking_msgs::TickRecord> records;
  ros::Subscriber marker_sub = nh.subscribe<visualization_msgs::Marker>(
      "/speed_profile", 10, [&markers](const visualization_msgs::Marker::ConstPtr& m) { markers.push_back(*m); });
  ros::Subscriber record_sub = nh.subscribe<tracking_msgs::TickRecord>(
      "/vehicle_record", 100, [&records](const tracking_msgs::TickRecord::ConstPtr& r) { records.push_back(*r); });
  ASSERT_TRUE(NodeTest::spinUntil([&] { return !markers.empty() && records.size() > 5; }, 60.0))
      << "no speed profile or no records";

  const visualization_msgs::Marker& m = markers.front();
  EXPECT_EQ(m.header.frame_id, "map");
  EXPECT_EQ(m.type, visualization_msgs::Marker::LINE_STRIP);
  ASSERT_GT(m.points.size(), 100u);
  ASSERT_EQ(m.colors.size(), m.points.size());
  float reddest = 0.0f, bluest = 0.0f;
  for (const std_msgs::ColorRGBA& c : m.colors)
  {
    reddest = std::max(reddest, c.r);
    bluest = std::max(bluest, c.b);
  }
  EXPECT_FLOAT_EQ(reddest, 1.0f);  // the fastest point
  EXPECT_FLOAT_EQ(bluest, 1.0f);   // the open track's end, at rest

  for (const tracking_msgs::TickRecord& r : records)
  {
    EXPECT_GT(r.ideal_time_s, 0.0);
    EXPECT_GE(r.profile_speed, 0.3);  // at least profile_min_speed
    EXPECT_GE(r.track_s, 0.0);
    EXPECT_EQ(r.lap, 0);  // test_c.txt is no loop
  }
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "vehicle_racing_rostest");
  ros::NodeHandle nh;
  return RUN_ALL_TESTS();
}
