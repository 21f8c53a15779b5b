#pragma once
// The arithmetic of the on-vehicle node's control tick, free of ROS: speed
// feedback check, motion estimate from the pose change, steering guards,
// goal test, the predicted path drawn from the controller's states, and the
// log line.

#include <cmath>
#include <string>
#include <vector>

#include <planner_core/pose_stamped.h>
#include <vehicle_work/nmpc_records.h>

namespace VehicleCycle
{
constexpr double kMaxSpeedFeedback = 5.0;      // m/s, feedback above it is abnormal
constexpr double kSteerRangeLimit = M_PI / 2;  // rad, range guard
constexpr double kSteerJumpLimit = M_PI / 3;   // rad, jump guard

// Speed feedback: the value when it is a number in [0, max_speed] m/s,
// otherwise v_target with *abnormal set (a NaN would reach the controller
// state).
double acceptSpeedFeedback(double value, double v_target, bool* abnormal, double max_speed = kMaxSpeedFeedback);

// Speed, lateral velocity and yaw rate from the pose change over one tick.
struct MotionEstimate
{
  double v_x;  // m/s, in [0, 2]
  double v_y;  // m/s, in [-0.5, 0.5]
  double r;    // rad/s, in [-1, 1]
};
// Moved less than 0.1 mm (or dt < 1e-4): v_x is the speed feedback (0 when
// at most 1e-4), v_y = r = 0. Otherwise, with v_pos = d/dt:
//   v_x = 0.8*vehicle_speed + 0.2*v_pos (v_pos alone without feedback),
//   r   = byWholeTurns(yaw - last_yaw)/dt, within +-1.5e7,
//   beta = byWholeTurns(atan2(dy, dx) - yaw), at most pi/3 in size,
//   v_y = v_x*tan(beta), within +-1e4;
// then the limits above.
MotionEstimate estimateMotion(double x, double y, double yaw, double last_x, double last_y, double last_yaw, double dt,
                              double vehicle_speed);
// The same estimate before the last three limits (v_x >= 0 still).
MotionEstimate estimateMotionUnclipped(double x, double y, double yaw, double last_x, double last_y, double last_yaw,
                                       double dt, double vehicle_speed);

// First-order low-pass filter of the motion estimate with time constant
// tau (s): e += dt / (tau + dt) * (raw - e) each tick, the first estimate
// taken as it is.
class MotionFilter
{
public:
  explicit MotionFilter(double tau) : tau_(tau) {}
  const MotionEstimate& filter(const MotionEstimate& raw, double dt);

private:
  double tau_;
  bool started_ = false;
  MotionEstimate state_{0.0, 0.0, 0.0};
};

// Range guard: a finite answer beyond +-pi/2 is limited to it; a NaN becomes
// last_steer (a command already sent, so within +-pi/3). *corrected tells
// whether the warning is due.
double rangeGuard(double steer, double last_steer, bool* corrected, double range = kSteerRangeLimit);

// Jump guard: an answer beyond +-pi/3 is replaced by last_steer, counted in
// *reject_count.
double jumpGuard(double steer, double last_steer, double* reject_count, double limit = kSteerJumpLimit);

// Heading error against the first reference pose, brought into [-pi, pi].
double headingError(double yaw, double reference_yaw);

// The path the controller predicts, drawn from the measured pose: pose 0 is
// the measured pose; pose k >= 1 lies dt*v_target beyond pose k-1 in the
// direction reference[k-1].yaw + predicted[k-1].e_psi, heading
// reference[k].yaw + predicted[k].e_psi wrapped once. The last predicted
// state has no reference pose of its own; its heading uses the last one.
struct DrawnPose
{
  double x, y, yaw;
};
void predictedPath(double x, double y, double yaw, const std::vector<PathPlanner::PoseStamped>& reference,
                   const std::vector<NMPC::State>& predicted, double dt, double v_target, std::vector<DrawnPose>* out);

// The 18 numbers of the log line, in their order.
struct LogRecord
{
  double v_y, r;                                                      // estimate before noise
  double v_y_noisy, r_noisy;                                          // as handed to the controller
  double state_r, state_v_y, state_v_x, state_yaw, state_x, state_y;  // model state before this tick's step
  double steer_deg;                                                   // command as published
  double force;                                                       // m * PID output / 2
  double reject_count;
  double e_y, e_psi;
  double t_tick, t_ref, t_ctrl;  // processor seconds
};
// ",n1,n2,...,n18", each number in the default stream format.
void formatLogLine(const LogRecord& rec, std::string* out);
}  // namespace VehicleCycle
