#pragma once
// The bench NMPC node's control tick as one object, free of ROS: the pose
// setters and the reference path from the pure-pursuit node store the latest
// values; step() estimates the car's velocity from the position change,
// takes the received path as the reference and the loaded track for the
// lateral error, solves the NMPC, guards the answer and tests the goal. The
// node converts messages, publishes the record and keeps time.

#include <cstddef>
#include <vector>

#include <planner_core/pose_stamped.h>
#include <qp_layer/qp_problem.h>
#include <vehicle_work/nmpc.h>
#include <vehicle_work/nmpc_configuration.h>
#include <vehicle_work/nmpc_options.h>
#include <vehicle_work/path_planner.h>
#include <vehicle_work/vehicle_model.h>

#include <node_common/track_progress.h>
#include "bench_control.h"

namespace VehicleWork
{
// Every constant of the bench NMPC tick. The built-in values come from the
// node's schema (config/nmpc_bench_node/schema.yaml, which the build makes
// into <vehicle_work/bench_params.h> with the parameters' checks); the
// fields' units and meanings are there and in parameters.md beside it.
struct BenchConfig
{
  BenchConfig();  // every field at its built-in value

  NMPC::Configuration controller;
  double v_target;         // m/s, speed of every received path pose
  double path_pose_dt;     // s, time stamp step of the stored path poses
  double min_speed;        // m/s, floor of |v_x|
  double min_estimate_dt;  // s
  double jump_limit;       // rad, steering guard
  int passes;
  double pass_threshold;  // rad
  std::size_t min_path_poses;
  // The goal test (node_common/track_progress.h): within 0.25 m of the
  // track's end after 90 % of the track driven on the track.
  NodeCommon::ProgressConfig goal;
  double nearest_eps;     // handed to the nearest-point search (not used)
  double loop_rate;       // Hz
  double startup_pause;   // s before the track is loaded
  double delivery_pause;  // s given to the last commands before the end
  qp_layer::SolverSettings solver;

  // Options beyond the built-in rules, all off here (on in the tracking profile).
  NMPC::Options nmpc_options;
  // The reference sampled from the loaded track, pred_horizon - 1 poses
  // v_target*dt apart from the car's nearest point with the spline's
  // curvature (reference_at_speed.h), instead of the received path (which
  // still has to arrive before the tick controls).
  bool reference_from_track;
  // The car's velocity in its own frame (speed along the heading, lateral
  // velocity) and the yaw rate from the heading change, instead of the
  // track-frame position differences and no yaw rate.
  bool body_frame_estimate;
  // The per-tick console lines and the controller's pass count (off: the
  // node's per-tick lines at debug level).
  bool console_lines;
};

// What one tick publishes.
struct BenchRecord
{
  bool has_track;        // false: no valid path received yet; nothing solved, nothing sent
  vehicleState state;    // the car state the tick used (velocity estimated this tick)
  double e_psi, e_y;     // heading and lateral error
  double raw_steer;      // rad, the controller's answer before the guard
  double steer_command;  // rad, "/steering_angle"
  double speed_command;  // m/s, "/velocity_command"
  bool non_finite;       // the controller gave no finite answer; the previous command stands
  int solver_code;
  double goal_distance;  // m, from the car to the track's end
  bool goal_reached;     // the run ends: the node sends the stop command
  long clamp_count;      // commands clamped to the steering limit (or a negative speed to 0) so far
};

class BenchTick
{
public:
  // planner: the loaded track (BenchTrack::loadTrackFile).
  BenchTick(const BenchConfig& config, PathPlanner::Planner planner);

  // The latest pose values, each topic apart; t in seconds.
  void onPoseX(double x, double t);
  void onPoseY(double y, double t);
  void onPoseYaw(double yaw, double t);
  void onPose(double x, double y, double yaw, double t);
  // True once all three pose topics have delivered: the tick runs from then on.
  bool poseComplete() const { return got_x_ && got_y_ && got_yaw_; }
  // A reference path (x, y, yaw of each pose; v and t are set here). True
  // when it is a valid path, long enough for the controller.
  bool onPath(const std::vector<PathPlanner::PoseStamped>& poses, double t);

  BenchRecord step(double now_s);

  const BenchConfig& config() const { return config_; }
  const PathPlanner::Planner& planner() const { return planner_; }
  const std::vector<NMPC::State>& prediction() const { return predicted_; }

private:
  void estimate(double now_s);
  void toBodyFrame(double dt);
  void sampleReference(BenchRecord* rec);
  NMPC::ControlOutput solve(const BenchRecord& rec);
  void guard(const NMPC::ControlOutput& output, BenchRecord* rec);

  BenchConfig config_;
  PathPlanner::Planner planner_;
  NMPC::IterativeController controller_;
  vehicleState state_{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  bool got_x_ = false, got_y_ = false, got_yaw_ = false;
  std::vector<PathPlanner::PoseStamped> path_;
  bool has_track_ = false;
  bool first_calc_ = true;
  double prev_time_ = 0.0, prev_x_ = 0.0, prev_y_ = 0.0;
  double last_steer_ = 0.0;
  NodeCommon::TrackProgress goal_;
  std::vector<PathPlanner::PoseStamped> reference_;
  std::vector<double> curvature_;  // with reference_from_track
  std::vector<NMPC::State> predicted_;
  double prev_yaw_ = 0.0;
  long clamp_count_ = 0;
};
}  // namespace VehicleWork
