/*
 * Checks the two messages built from a trajectory, a marker and a path, field by field. Both take
 * an index and must hold the poses from there to the end, in order, with the caller's stamp. The
 * same curved trajectory feeds both tests, so x, y and heading differ from pose to pose and a
 * shifted index shows up.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <node_support/yaw_quaternion.h>

#include "pursuit_messages.h"

namespace
{
// Points on the unit circle, each heading along the tangent. The headings run from 1.57 to 2.47,
// below pi, so reading them back from a quaternion needs no wrap.
std::vector<PathPlanner::PoseStamped> arc()
{
  std::vector<PathPlanner::PoseStamped> out;
  for (int i = 0; i < 10; ++i)
    out.push_back(PathPlanner::PoseStamped{std::cos(0.1 * i), std::sin(0.1 * i), 0.1 * i + 1.5707963, 3.0, 0.05 * i});
  return out;
}

TEST(PursuitMessages, MarkerIsARedLineStripFromTheTarget)
{
  const std::vector<PathPlanner::PoseStamped> trajectory = arc();
  const ros::Time stamp(12, 345);
  const visualization_msgs::Marker m = PurePursuit::trajectoryMarker(trajectory, 3, stamp);
  EXPECT_EQ(m.header.frame_id, "map");
  EXPECT_EQ(m.header.stamp, stamp);
  EXPECT_EQ(m.ns, "trajectory");
  EXPECT_EQ(m.id, 0);
  // Type 4 is LINE_STRIP and action 0 is ADD in visualization_msgs.
  EXPECT_EQ(m.type, 4);
  EXPECT_EQ(m.action, 0);
  EXPECT_DOUBLE_EQ(m.scale.x, 0.1);
  EXPECT_EQ(m.color.r, 1.0f);
  EXPECT_EQ(m.color.g, 0.0f);
  EXPECT_EQ(m.color.b, 0.0f);
  EXPECT_EQ(m.color.a, 1.0f);
  EXPECT_EQ(m.pose.orientation.w, 0.0);  // left all zero
  // Ten poses less the three before the target.
  ASSERT_EQ(m.points.size(), 7u);
  for (std::size_t i = 0; i < m.points.size(); ++i)
  {
    EXPECT_DOUBLE_EQ(m.points[i].x, trajectory[i + 3].x);
    EXPECT_DOUBLE_EQ(m.points[i].y, trajectory[i + 3].y);
    EXPECT_EQ(m.points[i].z, 0.0);
  }
  // An index equal to the size is one past the last pose: the marker has no points, but its other
  // fields are still filled in.
  EXPECT_TRUE(PurePursuit::trajectoryMarker(trajectory, 10, stamp).points.empty());
  EXPECT_EQ(PurePursuit::trajectoryMarker(trajectory, 10, stamp).ns, "trajectory");
}

TEST(PursuitMessages, PathHoldsThePosesFromTheTargetWithTheirHeadings)
{
  const std::vector<PathPlanner::PoseStamped> trajectory = arc();
  const ros::Time stamp(7, 0);
  const nav_msgs::Path p = PurePursuit::trajectoryPath(trajectory, 2, stamp);
  EXPECT_EQ(p.header.frame_id, "map");
  EXPECT_EQ(p.header.stamp, stamp);
  ASSERT_EQ(p.poses.size(), 8u);
  for (std::size_t i = 0; i < p.poses.size(); ++i)
  {
    const PathPlanner::PoseStamped& want = trajectory[i + 2];
    EXPECT_EQ(p.poses[i].header.frame_id, "map");
    EXPECT_EQ(p.poses[i].header.stamp, stamp);
    EXPECT_DOUBLE_EQ(p.poses[i].pose.position.x, want.x);
    EXPECT_DOUBLE_EQ(p.poses[i].pose.position.y, want.y);
    EXPECT_EQ(p.poses[i].pose.position.z, 0.0);
    // The heading passes through a quaternion and back, hence a tolerance here.
    EXPECT_NEAR(node_support::yawOf(p.poses[i].pose.orientation), want.yaw, 1e-9);
  }
  EXPECT_EQ(PurePursuit::trajectoryPath(trajectory, 0, stamp).poses.size(), 10u);
  EXPECT_TRUE(PurePursuit::trajectoryPath(trajectory, 10, stamp).poses.empty());
}
}  // namespace
