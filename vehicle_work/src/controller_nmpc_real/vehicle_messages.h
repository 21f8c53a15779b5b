#pragma once
// Message building of the on-vehicle node: the recorded track, the driven
// path and the two trajectory pose arrays, all in frame "map".

#include <vector>

#include <geometry_msgs/PoseArray.h>
#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/TransformStamped.h>
#include <nav_msgs/Path.h>
#include <tracking_msgs/TickRecord.h>
#include <visualization_msgs/Marker.h>

#include <planner_core/pose_stamped.h>

#include "vehicle_cycle.h"
#include "vehicle_tick.h"

namespace VehicleMessages
{
// Path stamped `stamp` with one pose per spline knot (knot_x[i], knot_y[i]),
// each a copy of a pose template stamped `stamp`, orientation all zero.
nav_msgs::Path referenceRoad(const std::vector<double>& knot_x, const std::vector<double>& knot_y,
                             const ros::Time& stamp);

// Empty path and its pose template, both stamped `stamp`.
void drivenPath(const ros::Time& stamp, nav_msgs::Path* path, geometry_msgs::PoseStamped* pose_template);

// One pose per reference pose: (x, y, 0), rotation by yaw about z. No stamp.
void plannedTrajectory(const std::vector<PathPlanner::PoseStamped>& reference, geometry_msgs::PoseArray* out);

// One pose per drawn predicted pose. No stamp.
void predictedTrajectory(const std::vector<VehicleCycle::DrawnPose>& drawn, geometry_msgs::PoseArray* out);
// The typed record of one tick: the 18 figures of the log line by name
// (rec.log, with its t_tick), the speed command and whether a safety stop
// holds the car.
void tickRecord(const VehicleWork::VehicleRecord& rec, const ros::Time& stamp, tracking_msgs::TickRecord* out);

// The track's speed profile as a line strip in map_frame, one point per
// profile sample, coloured by its speed from blue (rest) to red (the
// profile's fastest). No points for an empty profile.
visualization_msgs::Marker speedProfileMarker(const PathPlanner::Planner& planner, const SpeedProfile::Profile& profile,
                                              const std::string& map_frame, const ros::Time& stamp);

// The pose the tick started from as the transform map_frame -> frame.
geometry_msgs::TransformStamped poseTransform(const VehicleWork::VehicleRecord& rec, const ros::Time& stamp,
                                              const std::string& map_frame, const std::string& frame);
}  // namespace VehicleMessages
