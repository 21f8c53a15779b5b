// The messages of one tick and their order, recorded by a publisher stand-in.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <controller_mpc/mpc_records.h>
#include <planner_core/pose_stamped.h>

#include "tick_messages.h"

namespace
{
// The log shared by the three publishers. Topics of both message types go into one list, which
// keeps the order across types, while the messages are stored by type; with two arrays a tick,
// arrays[2] and arrays[3] belong to the second tick.
struct Published
{
  std::vector<std::string> topics;  // in publishing order
  std::vector<geometry_msgs::Twist> commands;
  std::vector<geometry_msgs::PoseArray> arrays;
};

// Publishing is const because it changes only the log behind the pointer, so the publishers can be
// const objects; the log must outlive them.
struct RecordingPublisher
{
  std::string topic;
  Published* out;

  void publish(const geometry_msgs::Twist& m) const
  {
    out->topics.push_back(topic);
    out->commands.push_back(m);
  }
  void publish(const geometry_msgs::PoseArray& m) const
  {
    out->topics.push_back(topic);
    out->arrays.push_back(m);
  }
};

// A heading becomes a rotation about z by half angles: yaw -pi/2 gives z = -0.7071 and w = 0.7071.
// The opposite signs would mean the same rotation but fail here.
void expectPose(const geometry_msgs::Pose& pose, double x, double y, double yaw)
{
  EXPECT_DOUBLE_EQ(pose.position.x, x);
  EXPECT_DOUBLE_EQ(pose.position.y, y);
  EXPECT_EQ(pose.position.z, 0.0);
  EXPECT_NEAR(pose.orientation.x, 0.0, 1e-15);
  EXPECT_NEAR(pose.orientation.y, 0.0, 1e-15);
  EXPECT_NEAR(pose.orientation.z, std::sin(yaw / 2.0), 1e-12);
  EXPECT_NEAR(pose.orientation.w, std::cos(yaw / 2.0), 1e-12);
}

TEST(TickMessages, CommandThenReferenceThenPredictionEveryTick)
{
  Published published;
  const RecordingPublisher cmd_vel_pub{"cmd_vel", &published};
  const RecordingPublisher trajectory_pub{"planned_trajectory", &published};
  const RecordingPublisher prediction_pub{"predicted_trajectory", &published};

  // Only the first three numbers of a point, x, y and yaw, are looked for in the published pose.
  const std::vector<PathPlanner::PoseStamped> track = {{1.0, 2.0, 0.5, 2.0, 0.01}, {1.5, 2.5, -3.0, 2.0, 0.02}};
  // The states start at zero and only the middle one is set, so a shifted or reversed prediction
  // would show.
  std::vector<MPC::State> prediction(3, MPC::State{});
  prediction[1] = MPC::State{-4.0, 5.0, -M_PI / 2.0, 1.0, 0.2, 0.3};

  // The steering angle 0.25 is passed before the acceleration -1.5; the checks on the command
  // below catch a swap of the two.
  SimControl::publishTick(cmd_vel_pub, trajectory_pub, prediction_pub, 0.25, -1.5, track, prediction);
  SimControl::publishTick(cmd_vel_pub, trajectory_pub, prediction_pub, 0.0, 0.0, track, std::vector<MPC::State>{});

  const std::vector<std::string> order = {"cmd_vel", "planned_trajectory", "predicted_trajectory",
                                          "cmd_vel", "planned_trajectory", "predicted_trajectory"};
  EXPECT_EQ(published.topics, order);

  // linear.x carries the acceleration, angular.z the steering angle.
  ASSERT_EQ(published.commands.size(), 2u);
  const geometry_msgs::Twist& cmd = published.commands[0];
  EXPECT_EQ(cmd.linear.x, -1.5);
  EXPECT_EQ(cmd.angular.z, 0.25);
  EXPECT_EQ(cmd.linear.y, 0.0);
  EXPECT_EQ(cmd.linear.z, 0.0);
  EXPECT_EQ(cmd.angular.x, 0.0);
  EXPECT_EQ(cmd.angular.y, 0.0);

  // Two ticks with two arrays each; the assertion also guards the indexing up to arrays[3].
  ASSERT_EQ(published.arrays.size(), 4u);
  for (const geometry_msgs::PoseArray& array : published.arrays)
  {
    EXPECT_EQ(array.header.frame_id, "map");
    EXPECT_EQ(array.header.seq, 0u);
    EXPECT_EQ(array.header.stamp.toSec(), 0.0);
  }
  const geometry_msgs::PoseArray& planned = published.arrays[0];
  ASSERT_EQ(planned.poses.size(), 2u);
  expectPose(planned.poses[0], 1.0, 2.0, 0.5);
  expectPose(planned.poses[1], 1.5, 2.5, -3.0);

  const geometry_msgs::PoseArray& predicted = published.arrays[1];
  ASSERT_EQ(predicted.poses.size(), 3u);
  expectPose(predicted.poses[0], 0.0, 0.0, 0.0);
  expectPose(predicted.poses[1], -4.0, 5.0, -M_PI / 2.0);

  // A tick without a prediction still publishes one, empty.
  EXPECT_TRUE(published.arrays[3].poses.empty());
}
}  // namespace
