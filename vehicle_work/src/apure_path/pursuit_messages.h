#pragma once
// Messages of the pure-pursuit node, built from the tick's trajectory.

#include <vector>

#include <nav_msgs/Path.h>
#include <planner_core/pose_stamped.h>
#include <ros/time.h>
#include <visualization_msgs/Marker.h>

namespace PurePursuit
{
// Red line strip (namespace "trajectory", id 0, width 0.1, frame "map")
// through the trajectory poses from `from` to the last, at z = 0; no points
// when `from` lies outside the trajectory.
visualization_msgs::Marker trajectoryMarker(const std::vector<PathPlanner::PoseStamped>& trajectory, int from,
                                            const ros::Time& stamp);

// Path in frame "map" of the trajectory poses from `from` to the last, each
// stamped and oriented by its yaw; no poses when `from` lies outside.
nav_msgs::Path trajectoryPath(const std::vector<PathPlanner::PoseStamped>& trajectory, int from,
                              const ros::Time& stamp);
}  // namespace PurePursuit
