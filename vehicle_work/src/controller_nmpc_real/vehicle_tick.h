#pragma once
// The on-vehicle node's control tick as one object, free of ROS: the pose
// and feedback setters store the latest values; step() estimates the motion
// from the pose change, samples the reference along the track, solves the
// NMPC, guards the steering answer, tests the goal and advances the node's
// own vehicle model (which stands in for the pose until the next one
// arrives, but never makes progress along the track nor reaches the goal).
// The node converts messages, publishes the record and keeps time.

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <planner_core/pose_stamped.h>
#include <planner_core/speed_profile.h>
#include <qp_layer/qp_problem.h>
#include <vehicle_work/nmpc.h>
#include <vehicle_work/nmpc_configuration.h>
#include <vehicle_work/nmpc_options.h>
#include <vehicle_work/path_planner.h>
#include <vehicle_work/speed_control.h>
#include <vehicle_work/vehicle_model.h>

#include <node_common/track_progress.h>

#include "lap_counter.h"
#include "safety_stops.h"
#include "vehicle_cycle.h"

namespace VehicleWork
{
// Every constant of the on-vehicle tick. The built-in values come from the
// node's schema (config/nmpc_vehicle_node/schema.yaml, which the build makes
// into <vehicle_work/vehicle_params.h> with the parameters' checks); the
// fields' units and meanings are there and in parameters.md beside it.
struct VehicleConfig
{
  VehicleConfig();  // every field at its built-in value

  NMPC::Configuration controller;
  double v_target;         // m/s, reference and commanded speed
  double curvature_k;      // handed to getPath (not used by this planner)
  double v_min;            // m/s, handed to getPath (not used)
  double max_brake_accel;  // m/s^2, handed to getPath (not used)
  double tick_dt;          // s, tick length of the estimate and the model step
  double loop_rate;        // Hz, the node's tick rate
  // The pose the node starts from, until a pose message arrives.
  double initial_x, initial_y, initial_yaw;
  // Speed PID of the force figure in the log line.
  double pid_kp, pid_ki, pid_kd;
  double accel_limit;  // m/s^2, PID output limited to +-accel_limit
  // The iterative controller's passes per tick and their convergence.
  int passes;
  double pass_threshold;  // rad
  // Noise added to the estimated yaw rate and lateral velocity (model noise).
  double model_noise_std;
  unsigned model_noise_seed;  // std::minstd_rand0
  double max_speed_feedback;  // m/s
  double steer_range_limit;   // rad
  double steer_jump_limit;    // rad
  // The goal test (node_common/track_progress.h): the model pose within
  // 1.2 m of the track's end after 90 % of the track driven on the track.
  NodeCommon::ProgressConfig goal;
  qp_layer::SolverSettings solver;

  // Options beyond the built-in rules, all off here (on in the tracking profile).
  NMPC::Options nmpc_options;
  // The reference paced by v_target (reference_at_speed.h) instead of the
  // track's speed-limit table: the controller's model drives at the car's
  // own speed, and each reference pose lies where the car will be.
  bool reference_at_model_speed;
  // The first steering move's rate bound anchored at the previous command
  // instead of the status node's steering estimate.
  bool anchor_at_previous_command;
  // Speed 0 (steering kept) on a stale pose, far off the track, or without
  // a finite answer; all off in the built-in profile.
  SafetyConfig safety;
  // The per-tick console lines, the controller's pass count and the
  // start-up markers on standard output (off: the markers at debug level).
  bool console_lines;

  // The racing options, all off here (on in the racing profile).
  // The reference paced by the track's speed profile and the speed command
  // taken from it a drive lag ahead (profile_reference.h), instead of
  // v_target: the controller's model drives at the profile's speed.
  bool speed_profile;
  SpeedProfile::Limits profile;  // grip .. lateral_jerk; start_speed, end_speed stay 0
  double profile_min_speed;      // m/s, the least reference speed and command
  double drive_lag;              // s, how far ahead on the profile the command is taken
  // > 0: the motion estimate without its limits and without model noise,
  // low-pass filtered with this time constant (s); 0: the built-in estimate.
  double estimate_filter_tau;
  // > 0: the track resampled uniformly by arc length at about this spacing
  // (m) before the planner builds its spline; 0: the built-in point selection.
  double resample_spacing;
  // A closed track driven as a loop (closing splines, the reference on
  // across the join) instead of as an open track with natural ends.
  bool drive_loops;
  // > 0, on a loop with the speed profile: the goal after this many laps
  // (lap_counter.h), each lap's time logged; 0: the built-in goal test.
  int laps;
};

// What one tick publishes.
struct VehicleRecord
{
  double x, y, yaw;             // the pose the tick started from (the driven path)
  double speed_command;         // m/s, "/desired_status" linear.x (0 while a safety stop holds)
  double steer_command;         // rad, after both guards
  double steer_deg;             // "/desired_status" angular.x
  bool steer_corrected;         // the range guard changed the answer (a warning)
  bool goal_reached;            // the run ends: the node sends the stop command
  long clamp_count;             // commands clamped to the steering or speed limit so far
  bool measured;                // x and y both fresh (kMeasuredPoseAge): progress and the goal count
  int solver_code;              // the controller's error code
  VehicleCycle::LogRecord log;  // t_tick left 0: it includes the node's publishing
  SafetyVerdict safety;         // the safety stops of this tick
  double track_s;               // m, arc length of the car's nearest track point (speed profile on; else 0)
  double profile_speed;         // m/s, the profile's speed there (speed profile on; else v_target)
  int lap;                      // the lap this tick completed (1, 2, ...), 0 for none
  double lap_time_s;            // that lap's time
  double ideal_time_s;          // the ideal profile's time to the goal (speed profile on; else 0)
};

// How loading the track went; anything but ok leaves the node without a track.
enum class TrackLoad
{
  ok,
  unreadable,  // cannot be opened or read whole, or no regular file
  malformed,   // holds something other than number pairs, or a spline that is not finite
  empty,       // no point pair
  unusable     // read whole, but no track to drive (trackRefusal says why: of no length, ...)
};
// The on-vehicle node's one rule for its track, which the closed loop and
// the tests share: ok only for a whole, usable track. Otherwise *refusal
// (when given) says why, in the words of PathPlanner::trackRefusal.
// resample_spacing, drive_loops: those of VehicleConfig.
TrackLoad loadVehicleTrack(const std::string& path, PathPlanner::Planner* planner, double resample_spacing = 0.0,
                           bool drive_loops = false, std::string* refusal = nullptr);

// Processor time in microseconds (std::clock), the clock of the log line.
double processorMicros();

// Progress along the track and the goal count only on ticks whose x and y
// are at most this old, s. Between poses the tick starts from the node's own
// model, which drives on whether the car does or not: a pose source that
// died must not end the run "at the goal" while the car stands still. A
// pose source of any usable rate (a gap of a tick or two) counts on every
// tick, as it always has.
constexpr double kMeasuredPoseAge = 0.2;

class VehicleTick
{
public:
  // planner: a loaded track. console: where the tick's per-tick lines go
  // (the node gives standard output; nullptr, or console_lines off: nowhere).
  VehicleTick(const VehicleConfig& config, PathPlanner::Planner planner, std::ostream* console = nullptr);

  // The latest pose values (each topic apart, as they arrive); t in seconds.
  void onPoseX(double x, double t);
  void onPoseY(double y, double t);
  void onPoseYaw(double yaw, double t);
  void onPose(double x, double y, double yaw, double t);
  // Speed feedback (m/s); true when it was abnormal and v_target stands in.
  bool onSpeedFeedback(double speed, double t);
  // Steering-angle feedback in degrees.
  void onSteeringFeedback(double angle_deg, double t);

  VehicleRecord step(double now_s);

  // Takes the tunable parameters of `tuned` (those the schema marks
  // tunable: the weights, v_target, dt) for the following steps; the others
  // stay. Call between steps, with values that passed the parameters'
  // checks and rules (the node's tuning server does).
  void retune(const VehicleConfig& tuned);

  const VehicleConfig& config() const { return config_; }
  const PathPlanner::Planner& planner() const { return planner_; }
  // The controller with this tick's QP (valid until the next step).
  const NMPC::IterativeController& controller() const { return controller_; }
  // This tick's reference poses and the drawn prediction (valid until the next step).
  const std::vector<PathPlanner::PoseStamped>& reference() const { return reference_; }
  const std::vector<VehicleCycle::DrawnPose>& predictedPath() const { return drawn_; }
  // The node's own model state (what the next tick starts from without a pose).
  const vehicleState& modelState() const { return model_; }
  double lastPoseTime() const { return last_pose_time_; }
  // When each pose topic last brought a value (< 0: never).
  const PoseTimes& poseTimes() const { return pose_times_; }
  // Progress along the track so far (only measured positions count).
  const NodeCommon::TrackProgress& progress() const { return goal_; }
  const SafetyStops& safetyStops() const { return safety_; }
  // The track's speed profile (empty unless speed_profile is on).
  const SpeedProfile::Profile& speedProfile() const { return profile_; }
  // "" when the tick can run; otherwise why not (a speed profile the track
  // or its limits do not give).
  const std::string& problem() const { return problem_; }
  // "" or what the node warns of at the start: with the speed profile, a
  // track that bends tighter than the car can turn (the model's wheelbase
  // and steering limit).
  const std::string& warning() const { return warning_; }
  // The ideal profile's time to the goal (profile_reference.h,
  // idealDriveTime), with the speed profile on; else 0.
  double idealTime() const { return ideal_time_; }
  // Laps are counted (laps > 0 on a loop driven with the speed profile).
  bool countsLaps() const { return laps_ != nullptr; }
  const std::vector<double>& lapTimes() const;

private:
  struct Estimate
  {
    VehicleCycle::MotionEstimate motion;
    double r_noisy, v_y_noisy;
  };
  Estimate estimate(double x, double y, double yaw);
  void sampleReference(double x, double y, double yaw, double v_x, NMPC::State* state);
  NMPC::ControlOutput solve(const NMPC::State& state, double* force);
  // Both guards; *t_ctrl: processor seconds since t_ctrl_start (us), taken
  // between the range guard and the jump guard.
  double guard(double answer, double t_ctrl_start, bool* corrected, double* t_ctrl);
  void advance(double x, double y, double yaw, const Estimate& est, double steer);
  // The command within the steering limit (max_steer) and within [0,
  // max_speed_feedback]; each clamp counted (node_common/command_clamp.h).
  double clampSteer(double steer);
  double clampSpeed(double speed);
  // With laps counted: this tick's step along the loop, and the lap it ends.
  void countLap(double now_s, VehicleRecord* rec);
  void warnTightBends();
  // Both x and y arrived within kMeasuredPoseAge before now_s (and not after
  // it: a clock that went back leaves their age unknown).
  bool positionMeasured(double now_s) const;

  VehicleConfig config_;
  PathPlanner::Planner planner_;
  NMPC::IterativeController controller_;
  pid_speed pid_;
  std::ostream* console_;

  double x_, y_, yaw_;                 // latest pose (or the model's)
  double last_x_, last_y_, last_yaw_;  // pose of the previous tick
  double vehicle_speed_ = 0.0;         // m/s, last accepted speed feedback
  double vehicle_steer_angle_ = 0.0;   // rad, last steering-angle feedback
  double last_pose_time_ = -1.0;       // s, -1 before the first pose
  PoseTimes pose_times_;               // each topic's last value, s
  vehicleState model_;
  double last_steer_ = 0.0;
  double steer_reject_count_ = 0.0;
  long clamp_count_ = 0;
  std::minstd_rand0 noise_gen_;
  std::normal_distribution<double> noise_;
  NodeCommon::TrackProgress goal_;
  SafetyStops safety_;
  VehicleCycle::MotionFilter motion_filter_;
  SpeedProfile::Profile profile_;
  std::unique_ptr<LapCounter> laps_;
  std::string problem_;
  std::string warning_;
  double speed_command_;  // m/s, this tick's (v_target without the speed profile)
  double track_s_ = 0.0;  // m, with the speed profile
  double ideal_time_ = 0.0;

  // Per-tick buffers, reused so that a tick allocates nothing once warm.
  std::vector<PathPlanner::PoseStamped> reference_;
  std::vector<double> curvature_;  // with reference_at_model_speed or speed_profile
  std::vector<NMPC::State> predicted_;
  std::vector<VehicleCycle::DrawnPose> drawn_;
};
}  // namespace VehicleWork
