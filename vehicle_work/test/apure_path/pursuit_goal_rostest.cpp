// The pure-pursuit node's ends: the goal once the car has driven the track to
// its end, no goal at the start of a track whose end lies near its start, and
// a track file that cannot be loaded (see pursuit_goal.test for the three
// nodes).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nav_msgs/Path.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <visualization_msgs/Marker.h>

#include <ros_test_support/bench_nodes.h>

namespace
{
using BenchTest::Collector;

// 0.1 m before the end (16, 12) of the diagonal track, heading along it; the
// start of the loop track, whose end lies 0.2 m away.
const float kCarX = 15.92f;
const float kCarY = 11.94f;
const float kCarYaw = 0.6435011f;

struct Rig
{
  ros::NodeHandle nh;
  BenchTest::PoseSource pose{nh};
  Collector<nav_msgs::Path> paths{nh, "/mpc/path_input"};
  Collector<visualization_msgs::Marker> markers{nh, "/trajectory_marker"};
  Collector<std_msgs::Float32> goal_steering{nh, "/pursuit_goal/steering_angle"};
  Collector<std_msgs::Float32> goal_speed{nh, "/pursuit_goal/velocity_command"};
};
std::unique_ptr<Rig> rig;

TEST(PursuitEnds, TrackThatCannotBeLoadedIsAnErrorAndAFailedExit)
{
  ASSERT_TRUE(BenchTest::spinUntil([] { return BenchTest::exitStatus("pursuit_missing") != -1000; }, 30.0));
  EXPECT_EQ(BenchTest::exitStatus("pursuit_missing"), 1);
  const std::string err = BenchTest::readFile("pursuit_missing.stderr");
  EXPECT_NE(err.find("/nonexistent/track_for_test.txt"), std::string::npos) << err;
  EXPECT_FALSE(BenchTest::fileExists("pursuit_missing/rec1.txt"));
}

TEST(PursuitEnds, GoalAtTheEndOfTheTrackDrivenButNotAtTheStartOfALoop)
{
  ASSERT_TRUE(BenchTest::spinUntil(
      []
      {
        return rig->pose.connected(2) && rig->paths.connected(2) && rig->markers.connected(2) &&
               rig->goal_steering.connected() && BenchTest::fileExists("pursuit_goal/rec1.txt") &&
               BenchTest::fileExists("pursuit_loop/rec1.txt");
      },
      30.0));
  EXPECT_EQ(BenchTest::readFile("pursuit_goal/rec1.txt"), "");

  // Along the diagonal from its start to 0.6 m before its end: progress
  // along the track, driven on it, but not yet within 0.25 m of the end.
  rig->pose.driveAlong(0.0f, 0.0f, 15.52f, 11.64f, kCarYaw, 4.0);
  EXPECT_EQ(BenchTest::exitStatus("pursuit_goal"), -1000);
  const size_t paths_before = rig->paths.from("/pursuit_goal").size();
  EXPECT_GE(paths_before, 100u);
  BenchTest::spinFor(2.0, [] { rig->pose.publish(kCarX, kCarY, kCarYaw); });

  // The node at the end of the diagonal track has ended, with status 0,
  // after one more tick: one more path, the pose recorded, its command and
  // then the two zeros.
  ASSERT_TRUE(BenchTest::spinUntil([] { return BenchTest::exitStatus("pursuit_goal") != -1000; }, 5.0));
  EXPECT_EQ(BenchTest::exitStatus("pursuit_goal"), 0);
  EXPECT_LE(rig->paths.from("/pursuit_goal").size(), paths_before + 2);
  EXPECT_EQ(BenchTest::readLines("pursuit_goal/rec1.txt").back(), "15.92 11.94");
  ASSERT_GE(rig->goal_speed.size(), 3u);
  ASSERT_EQ(rig->goal_steering.size(), rig->goal_speed.size());
  EXPECT_EQ(rig->goal_speed.messages()[rig->goal_speed.size() - 2].data, 1.0f);
  EXPECT_EQ(rig->goal_steering.last().data, 0.0f);
  EXPECT_EQ(rig->goal_speed.last().data, 0.0f);

  // The car stands 0.2 m from the loop's end, but at its start: no progress
  // along the track, no goal; that node keeps publishing.
  EXPECT_EQ(BenchTest::exitStatus("pursuit_loop"), -1000);
  EXPECT_GE(rig->paths.from("/pursuit_loop").size(), 50u);
  EXPECT_GE(BenchTest::readLines("pursuit_loop/rec1.txt").size(), 50u);
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "pursuit_goal_test");
  rig.reset(new Rig);
  const int result = RUN_ALL_TESTS();
  rig.reset();
  return result;
}
