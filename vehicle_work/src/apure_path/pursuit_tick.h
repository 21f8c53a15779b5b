#pragma once
// The pure-pursuit node's control tick as one object, free of ROS: the pose
// setters store the latest values; step() samples ten poses ahead of the car
// along the loaded track (the bench NMPC node's reference path), moves the
// target along them, steers toward the target and tests the goal. The node
// converts messages, publishes the record and keeps time.

#include <vector>

#include <planner_core/pose_stamped.h>
#include <vehicle_work/path_planner.h>

#include <node_common/track_progress.h>
#include "pure_pursuit_law.h"

namespace VehicleWork
{
// Every constant of the pure-pursuit tick; the defaults are the built-in ones.
struct PursuitConfig
{
  double v_target = 1.0;         // m/s, commanded speed
  double curvature_k = 150.0;    // handed to getPath (not used by this planner)
  double trajectory_dt = 0.05;   // s between trajectory poses
  double v_min = 0.1;            // m/s, handed to getPath (not used)
  double max_brake_accel = 0.2;  // m/s^2, handed to getPath (not used)
  int trajectory_poses = 10;
  double wheelbase = PurePursuit::kWheelbase;                 // m
  double max_steer = PurePursuit::kMaxSteer;                  // rad
  double min_lookahead = PurePursuit::kMinLookahead;          // m
  double reach_distance = PurePursuit::kTargetReachDistance;  // m, the target moves on when this close
  // The goal test (node_common/track_progress.h): within 0.25 m of the
  // track's end after 90 % of the track driven on the track.
  NodeCommon::ProgressConfig goal{0.25, 0.9, 5.0, 0.5};
  double loop_rate = 50.0;      // Hz
  double startup_pause = 0.5;   // s before the track is loaded
  double delivery_pause = 0.3;  // s given to the last messages before the end
};

// What one tick publishes.
struct PursuitRecord
{
  double x, y, yaw;     // the pose the tick used
  bool has_trajectory;  // false: the planner gave no trajectory; nothing else was done
  int published_from;   // first trajectory pose of the marker and the path (the target before this tick)
  bool target_inside;   // published_from lies inside the trajectory
  int target_after;     // the target after this tick's move
  enum class Command
  {
    none,       // the target lies beyond the trajectory
    sent,       // steer_command and speed_command go out
    not_finite  // the steering came out not finite: nothing sent
  } command;
  double steer_command;  // rad
  double speed_command;  // m/s
  double goal_distance;  // m, from the car to the track's end
  bool goal_reached;     // the run ends: the node sends the stop command
};

class PursuitTick
{
public:
  // planner: the loaded track (BenchTrack::loadTrackFile).
  PursuitTick(const PursuitConfig& config, PathPlanner::Planner planner);

  void onPoseX(double x, double t);
  void onPoseY(double y, double t);
  void onPoseYaw(double yaw, double t);
  void onPose(double x, double y, double yaw, double t);
  // True once all three pose topics have delivered: the tick runs from then on.
  bool poseComplete() const { return got_x_ && got_y_ && got_yaw_; }

  PursuitRecord step(double now_s);

  const PursuitConfig& config() const { return config_; }
  const PathPlanner::Planner& planner() const { return planner_; }
  // This tick's trajectory (valid until the next step).
  const std::vector<PathPlanner::PoseStamped>& trajectory() const { return trajectory_; }

private:
  bool sampleReference();
  void steer(PursuitRecord* rec);

  PursuitConfig config_;
  PathPlanner::Planner planner_;
  double x_ = 0.0, y_ = 0.0, yaw_ = 0.0;
  bool got_x_ = false, got_y_ = false, got_yaw_ = false;
  int target_index_ = 0;
  NodeCommon::TrackProgress goal_;
  std::vector<PathPlanner::PoseStamped> trajectory_;
};
}  // namespace VehicleWork
