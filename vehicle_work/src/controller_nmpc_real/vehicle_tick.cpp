/*
 * Runs one control tick: from the latest pose and feedback it estimates the motion, samples the
 * reference, solves for a steering angle, guards and clamps it, and returns everything in a
 * record. The on... methods store inputs between ticks and step() consumes them. At the end of a
 * step the model's predicted pose replaces the stored one, so the tick keeps running when no new
 * pose arrives, while the time stamps still tell measured from predicted positions. The order
 * within step() matters, since later stages read what the planner and reference sampling left
 * behind.
 */
#include "vehicle_tick.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <sstream>
#include <utility>

#include <node_common/command_clamp.h>
#include <vehicle_work/vehicle_params.h>

#include "profile_reference.h"
#include "reference_at_speed.h"

namespace VehicleWork
{
namespace
{
constexpr double kRadToDeg = 180.0 / M_PI;
}  // namespace

VehicleConfig::VehicleConfig()
{
  setVehicleParamDefaults(this);
}

// Gives both a verdict and a text. The text is filled in even if the planner reported no reason,
// so every result but ok comes with an explanation.
TrackLoad loadVehicleTrack(const std::string& path, PathPlanner::Planner* planner, double resample_spacing,
                           bool drive_loops, std::string* refusal)
{
  // Both settings must be in place before loadPath runs.
  planner->resample_spacing_ = resample_spacing;
  planner->drive_loops_ = drive_loops;
  const bool loaded = planner->loadPath(path, 1.0);
  std::string why = PathPlanner::trackRefusal(path, planner->load_report_);
  if (!loaded && why.empty())
    why = "Track file " + path + " was refused";
  if (planner->waypoints_.empty() && why.empty())
    why = "Track file " + path + " holds no point pair";
  if (refusal != nullptr)
    *refusal = why;
  const PathPlanner::TrackFault fault = planner->load_report_.fault;
  // The cases go from the most basic failure upwards, as a file that could not be read would
  // otherwise pass for malformed.
  if (PathPlanner::fileNotRead(fault))
    return TrackLoad::unreadable;
  if (!loaded)
    return TrackLoad::malformed;
  if (planner->waypoints_.empty())
    return TrackLoad::empty;
  // The track loaded and has points, yet a reason against it exists: the caller gets unusable, not
  // ok.
  return why.empty() ? TrackLoad::ok : TrackLoad::unusable;
}

double processorMicros()
{
  // Processor time, not wall time: waiting does not count, and just the difference of two calls
  // has a meaning.
  return static_cast<double>(std::clock()) * (1000000.0 / CLOCKS_PER_SEC);
}

// The previous pose starts equal to the initial pose, so the first tick measures its motion from
// there. A null console_ is what silences the output, either by the configuration or by the
// caller.
VehicleTick::VehicleTick(const VehicleConfig& config, PathPlanner::Planner planner, std::ostream* console)
    : config_(config),
      planner_(std::move(planner)),
      pid_(config.pid_kp, config.pid_ki, config.pid_kd),
      console_(config.console_lines ? console : nullptr),
      x_(config.initial_x),
      y_(config.initial_y),
      yaw_(config.initial_yaw),
      last_x_(config.initial_x),
      last_y_(config.initial_y),
      last_yaw_(config.initial_yaw),
      model_{config.initial_x, config.initial_y, config.v_target, 0.0, config.initial_yaw, 0.0},
      noise_gen_(config.model_noise_seed),
      noise_(0.0, config.model_noise_std),
      goal_(config.goal),
      safety_(config.safety),
      motion_filter_(config.estimate_filter_tau),
      speed_command_(config.v_target)
{
  planner_.speed_limit_.push_back(config_.v_target);
  if (config_.speed_profile)
  {
    problem_ = SpeedProfile::limitsProblem(config_.profile);
    // The profile is built only when the limits are in order, as the && stops at a non-empty
    // problem_.
    if (problem_.empty() && !VehicleCycle::trackProfile(planner_, config_.profile, planner_.closed_track_, &profile_))
      problem_ = "the track gives no speed profile (it has no length)";
    warnTightBends();
    // Laps count on a closed track only: laps = 3 gives the time for 3 rounds there, but for a
    // single drive on an open track.
    if (problem_.empty())
      ideal_time_ = VehicleCycle::idealDriveTime(planner_, config_.profile, profile_.closed,
                                                 config_.laps > 0 && profile_.closed ? config_.laps : 1,
                                                 config_.goal.goal_distance);
    if (problem_.empty() && config_.laps > 0 && profile_.closed)
      laps_ = std::make_unique<LapCounter>(profile_.length, config_.laps, config_.goal.goal_distance,
                                           config_.goal.max_track_distance + 1.0);
  }
  const NMPC::Configuration& c = config_.controller;
  controller_.initialize(c.parameters, c.model, c.constraint, c.weights);
  controller_.setOptions(config_.nmpc_options);
  controller_.setPassCountPrinted(config_.console_lines);
  controller_.qp_.setSolverSettings(config_.solver);
}

void VehicleTick::onPoseX(double x, double t)
{
  // Each topic has its own stamp, so one that falls silent shows even while the others go on.
  x_ = x;
  last_pose_time_ = t;
  pose_times_[PoseTopic::x] = t;
}

void VehicleTick::onPoseY(double y, double t)
{
  y_ = y;
  last_pose_time_ = t;
  pose_times_[PoseTopic::y] = t;
}

void VehicleTick::onPoseYaw(double yaw, double t)
{
  yaw_ = yaw;
  last_pose_time_ = t;
  pose_times_[PoseTopic::yaw] = t;
}

void VehicleTick::onPose(double x, double y, double yaw, double t)
{
  onPoseX(x, t);
  onPoseY(y, t);
  onPoseYaw(yaw, t);
}

// The return value tells the caller that the feedback was replaced by v_target.
bool VehicleTick::onSpeedFeedback(double speed, double /*t*/)
{
  bool abnormal = false;
  vehicle_speed_ = VehicleCycle::acceptSpeedFeedback(speed, config_.v_target, &abnormal, config_.max_speed_feedback);
  return abnormal;
}

void VehicleTick::onSteeringFeedback(double angle_deg, double /*t*/)
{
  vehicle_steer_angle_ = angle_deg * M_PI / 180.0;
}

// Call once per tick: each call moves the previous pose, the filter or noise generator, the PID
// and the counters forward.
VehicleRecord VehicleTick::step(double now_s)
{
  // Copies, because advance() overwrites the members while the record must keep the pose the tick
  // started from.
  const double x = x_, y = y_, yaw = yaw_;
  const bool measured = positionMeasured(now_s);
  const Estimate est = estimate(x, y, yaw);
  const double rate_anchor = config_.anchor_at_previous_command ? last_steer_ : vehicle_steer_angle_;
  // The two zeros are the heading and track errors, which sampleReference fills in below.
  NMPC::State state{est.r_noisy, est.v_y_noisy, 0.0, 0.0, est.motion.v_x, rate_anchor};

  const double t_ref_start = processorMicros();
  // Must precede goal_.observe and countLap, which read the nearest point and track position it
  // finds.
  sampleReference(x, y, yaw, est.motion.v_x, &state);
  const double t_ref_end = processorMicros();
  VehicleRecord rec{};
  // Progress and laps count only measured positions (positionMeasured).
  if (measured)
  {
    goal_.observe(planner_.nearest_t_, std::fabs(planner_.nearest_error_));
    countLap(now_s, &rec);
  }

  const double t_ctrl_start = processorMicros();
  double force = 0.0;
  const NMPC::ControlOutput output = solve(state, &force);
  double t_ctrl = 0.0;
  // guard() comes first because it removes a NaN; the clamp then holds the command to the car's
  // steering limit.
  const double steer = clampSteer(guard(output.steer, t_ctrl_start, &rec.steer_corrected, &t_ctrl));
  rec.x = x;
  rec.y = y;
  rec.yaw = yaw;
  // Gets the solver's raw answer, not the guarded one, since guard() puts the last steering in
  // place of a NaN and would hide the failure.
  rec.safety = safety_.check(now_s, pose_times_, state.e_y, std::isfinite(output.steer));
  // While a stop holds the car the clamp is not called, so the zero command does not add to the
  // clamp count.
  rec.speed_command = rec.safety.hold ? 0.0 : clampSpeed(speed_command_);
  rec.clamp_count = clamp_count_;
  rec.track_s = track_s_;
  rec.ideal_time_s = ideal_time_;
  rec.profile_speed = reference_.front().v;
  rec.steer_command = steer;
  rec.steer_deg = steer * kRadToDeg;
  rec.solver_code = output.error_code;
  // Filled by position, so the order must match LogRecord. The model values are still those from
  // before this tick's update, and the 0.0 is t_tick, which is not measured here. Differences of
  // processorMicros are divided to seconds: 250 becomes 0.00025.
  rec.log = VehicleCycle::LogRecord{est.motion.v_y,
                                    est.motion.r,
                                    est.v_y_noisy,
                                    est.r_noisy,
                                    model_.r,
                                    model_.v_y,
                                    model_.v_x,
                                    model_.yaw,
                                    model_.x,
                                    model_.y,
                                    rec.steer_deg,
                                    force,
                                    steer_reject_count_,
                                    state.e_y,
                                    state.e_psi,
                                    0.0,
                                    (t_ref_end - t_ref_start) / 1000000,
                                    t_ctrl};

  rec.measured = measured;
  // The lap counter decides when there is one; otherwise the distance of the model position to the
  // track's end is judged together with the progress goal_ has observed.
  rec.goal_reached =
      measured &&
      (laps_ ? laps_->goalReached()
             : goal_.reached(NodeCommon::distanceToEnd(model_.x, model_.y, planner_.end_x_, planner_.end_y_),
                             planner_.spline_max_t_));
  // On the goal tick the model and stored pose stay as they are.
  if (!rec.goal_reached)
    advance(x, y, yaw, est, steer);
  return rec;
}

// Both coordinates must have a recent stamp of their own. Yaw is not asked for, because progress
// along the track depends on position alone.
bool VehicleTick::positionMeasured(double now_s) const
{
  for (PoseTopic topic : {PoseTopic::x, PoseTopic::y})
  {
    const double t = pose_times_[topic];
    const double age = now_s - t;
    // A stamp later than now_s gives a negative age and is refused as well.
    if (!(age >= 0.0 && age <= kMeasuredPoseAge))  // NaN: never yet
      return false;
  }
  return true;
}

// Works on the configuration and the controller's copies. Members built from the configuration in
// the constructor, such as pid_, goal_ and profile_, are not rebuilt here, so a parameter newly
// made tunable needs its own line if such a member uses it.
void VehicleTick::retune(const VehicleConfig& tuned)
{
  copyVehicleTunableParams(tuned, &config_);
  // The controller keeps its own copies; the horizons and the QP's pattern
  // are not tunable, so these take whatever tunable value changed.
  controller_.weights_ = config_.controller.weights;
  controller_.options_ = config_.nmpc_options;
  controller_.parameters_.dt = config_.controller.parameters.dt;
}

void VehicleTick::warnTightBends()
{
  if (profile_.empty())
    return;
  const VehicleCycle::Bend bend = VehicleCycle::tightestBend(profile_);
  const double turn =
      VehicleCycle::turningRadius(config_.controller.model.wheelbase, config_.controller.constraint.max_steer);
  // Returns on a NaN radius too, so a warning always has a real comparison behind it.
  if (!(bend.radius < turn))
    return;
  std::ostringstream text;
  text.precision(3);
  text << "the track is tighter than the car can turn: a bend of " << bend.radius << " m radius at " << bend.s
       << " m along it, the car's tightest turn " << turn << " m";
  warning_ = text.str();
}

const std::vector<double>& VehicleTick::lapTimes() const
{
  // Gives callers a valid reference even without a lap counter.
  static const std::vector<double> none;
  return laps_ ? laps_->lapTimes() : none;
}

// Runs after sampleReference, so track_s_ belongs to this tick. Leaves rec->lap at 0 when no lap
// was completed.
void VehicleTick::countLap(double now_s, VehicleRecord* rec)
{
  if (!laps_)
    return;
  rec->lap = laps_->observe(track_s_, now_s);
  if (rec->lap == 0)
    return;
  rec->lap_time_s = laps_->lapTimes().back();
  if (console_ != nullptr)
    *console_ << "Lap " << rec->lap << ": " << rec->lap_time_s << " s" << '\n';
}

VehicleTick::Estimate VehicleTick::estimate(double x, double y, double yaw)
{
  Estimate est{};
  if (config_.estimate_filter_tau > 0.0)
  {
    // The filter gets the unclipped estimate, so the narrow limits of estimateMotion do not apply
    // on this branch.
    const VehicleCycle::MotionEstimate raw =
        VehicleCycle::estimateMotionUnclipped(x, y, yaw, last_x_, last_y_, last_yaw_, config_.tick_dt, vehicle_speed_);
    est.motion = motion_filter_.filter(raw, config_.tick_dt);
    est.r_noisy = est.motion.r;
    est.v_y_noisy = est.motion.v_y;
  }
  else
    est.motion = VehicleCycle::estimateMotion(x, y, yaw, last_x_, last_y_, last_yaw_, config_.tick_dt, vehicle_speed_);
  // After the estimate, which needs the old values; both branches rely on it.
  last_x_ = x;
  last_y_ = y;
  last_yaw_ = yaw;
  if (config_.estimate_filter_tau > 0.0)
    return est;
  // Drawn for r first, then v_y. Swapping the two would change the run that a given seed produces.
  est.r_noisy = est.motion.r + noise_(noise_gen_);
  est.v_y_noisy = est.motion.v_y + noise_(noise_gen_);
  return est;
}

void VehicleTick::sampleReference(double x, double y, double yaw, double v_x, NMPC::State* state)
{
  // The number of steps asked for is one less than the prediction horizon.
  const int n = controller_.parameters_.pred_horizon - 1;
  // The default for both branches without a profile; the profile branch replaces it below.
  speed_command_ = config_.v_target;
  if (config_.speed_profile)
  {
    // Toward the end of the last lap the car brakes to rest there (the
    // distance left as of the previous tick).
    const VehicleCycle::ProfilePacing pacing{controller_.parameters_.dt,
                                             n,
                                             config_.profile_min_speed,
                                             config_.drive_lag,
                                             laps_ ? laps_->remaining() : std::numeric_limits<double>::infinity(),
                                             config_.profile.brake};
    // Sampled by distance along the profile. The speed command comes from the same call, so the
    // reference and the command agree.
    const VehicleCycle::ProfileReference r =
        VehicleCycle::referenceOnProfile(&planner_, profile_, x, y, pacing, &reference_, &curvature_);
    speed_command_ = r.speed_command;
    track_s_ = r.s0;
  }
  else if (config_.reference_at_model_speed)
  {
    VehicleCycle::referenceAtSpeed(&planner_, x, y, controller_.parameters_.dt, config_.v_target, n, &reference_,
                                   &curvature_);
  }
  else
  {
    reference_.clear();
    const PathPlanner::PoseStamped start{x, y, yaw, v_x, 0.0};
    planner_.getPath(start, controller_.parameters_.dt, config_.v_target, config_.v_min, config_.curvature_k,
                     config_.max_brake_accel, n, &reference_);
  }
  // Whichever branch ran must have left at least one reference pose and updated nearest_error_;
  // front() on an empty list is undefined.
  state->e_psi = VehicleCycle::headingError(yaw, reference_.front().yaw);
  state->e_y = planner_.nearest_error_;
}

// The PID output goes to the record as a force and is not passed to the solver, which works from
// state, reference and curvature.
NMPC::ControlOutput VehicleTick::solve(const NMPC::State& state, double* force)
{
  // Emptied first, so that a solve without a prediction leaves nothing from the previous tick to
  // be drawn.
  predicted_.clear();
  double accel = pid_.pid_control(reference_.front().v - model_.v_x);
  accel = std::min(std::max(accel, -config_.accel_limit), config_.accel_limit);
  *force = controller_.model_.m * accel / 2.0;
  // No answer at all (no solution record) must not leave a stale value here.
  NMPC::ControlOutput output{0, std::numeric_limits<double>::quiet_NaN()};
  // The curvature must come from the same sampling as reference_: two branches of sampleReference
  // write curvature_, while getPath leaves its own in the planner.
  const std::vector<double>& curvature =
      config_.reference_at_model_speed || config_.speed_profile ? curvature_ : planner_.path_curvature_;
  controller_.update(state, reference_, config_.passes, config_.pass_threshold, curvature, &output, &predicted_);
  return output;
}

double VehicleTick::guard(double answer, double t_ctrl_start, bool* corrected, double* t_ctrl)
{
  // Turns a NaN into last_steer_, so the printed angle and the jump guard see a number.
  double steer = VehicleCycle::rangeGuard(answer, last_steer_, corrected, config_.steer_range_limit);
  if (console_ != nullptr)
  {
    *console_ << "[最近轨迹点] t=" << planner_.nearest_t_ << ", 误差=" << planner_.nearest_error_ << '\n';
    *console_ << "[控制输出] steer=" << steer * kRadToDeg << " deg" << '\n';
  }
  // The controller's time ends here, before the jump guard, as it always has.
  *t_ctrl = (processorMicros() - t_ctrl_start) / 1000000;
  if (console_ != nullptr)
    *console_ << "clock = " << *t_ctrl << '\n';
  steer = VehicleCycle::jumpGuard(steer, last_steer_, &steer_reject_count_, config_.steer_jump_limit);
  // Becomes the fallback for the next tick, and its rate anchor if anchor_at_previous_command is
  // set.
  last_steer_ = steer;
  return steer;
}

// Shares its counter with clampSpeed, so the count covers both commands.
double VehicleTick::clampSteer(double steer)
{
  const double limit = config_.controller.constraint.max_steer;
  return NodeCommon::clampCommand(steer, -limit, limit, &clamp_count_);
}

double VehicleTick::clampSpeed(double speed)
{
  return NodeCommon::clampCommand(speed, 0.0, config_.max_speed_feedback, &clamp_count_);
}

void VehicleTick::advance(double x, double y, double yaw, const Estimate& est, double steer)
{
  // Drawn from the pose the tick started from, before the model update changes the stored pose.
  VehicleCycle::predictedPath(x, y, yaw, reference_, predicted_, controller_.parameters_.dt, config_.v_target, &drawn_);
  if (console_ != nullptr)
    *console_ << "Before update state: x=" << x << ", y=" << y << ", yaw=" << yaw << std::endl;
  const NMPC::Model& m = controller_.model_;
  // Starts from this tick's pose and estimated motion, not from the old model state, so model
  // errors do not build up while poses arrive.
  model_ = update_state(config_.tick_dt, x, y, yaw, est.v_y_noisy, est.r_noisy, steer, speed_command_, m.wheelbase,
                        m.l_f, m.l_r, m.B_f, m.B_r, m.C_f, m.C_r, m.D_f, m.D_r, m.E_f, m.E_r, m.m, m.I_z);
  // The next pose message overwrites these; without one, the next tick continues from the
  // prediction. The time stamps stay untouched, so positionMeasured() turns false once the last
  // real pose is too old.
  x_ = model_.x;
  y_ = model_.y;
  yaw_ = model_.yaw;
}
}  // namespace VehicleWork
