/*
 * Turns raw speed, pose and steering numbers into values the controller can take, and its
 * predicted states back into a path that can be drawn. MotionFilter alone keeps state between
 * calls; the free functions get the previous pose and previous steering as arguments, so the
 * caller must store them after each tick. The steering guards form a chain: rangeGuard must run
 * before jumpGuard, because only the first replaces a NaN.
 */
#include "vehicle_cycle.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <planner_core/angles.h>

namespace VehicleCycle
{
namespace
{
double limit(double v, double lo, double hi)
{
  // A NaN v comes out as NaN, since both comparisons with it are false. Callers that can meet a
  // NaN must test for it first, as rangeGuard does.
  return std::min(std::max(v, lo), hi);
}
}  // namespace

// The range test is written as a negation so that a NaN, which fails both comparisons, counts as
// abnormal too.
double acceptSpeedFeedback(double value, double v_target, bool* abnormal, double max_speed)
{
  *abnormal = !(value >= 0.0 && value <= max_speed);
  return *abnormal ? v_target : value;
}

MotionEstimate estimateMotionUnclipped(double x, double y, double yaw, double last_x, double last_y, double last_yaw,
                                       double dt, double vehicle_speed)
{
  const double dx = x - last_x;
  const double dy = y - last_y;
  const double d = std::sqrt(dx * dx + dy * dy);
  MotionEstimate e{0.0, 0.0, 0.0};
  // Below these sizes the direction of travel is mostly noise and d / dt could blow up, so neither
  // is computed.
  if (d < 1e-4 || dt < 1e-4)
  {
    e.v_x = vehicle_speed > 1e-4 ? vehicle_speed : 0.0;
  }
  else
  {
    const double v_pos = d / dt;
    // With feedback 1.0, d = 0.06 and dt = 0.05, v_pos is 1.2 and v_x is 0.8 + 0.24 = 1.04.
    e.v_x = vehicle_speed > 1e-4 ? 0.8 * vehicle_speed + 0.2 * v_pos : v_pos;
    e.r = limit(HeadingWrap::byWholeTurns(yaw - last_yaw) / dt, -15000000.0, 15000000.0);
    // The angle between the direction of travel and the heading. Capping it at pi/3 keeps tan
    // below about 1.73, away from its pole at pi/2.
    double beta = HeadingWrap::byWholeTurns(std::atan2(dy, dx) - yaw);
    if (std::fabs(beta) > M_PI / 3)
      beta = std::copysign(M_PI / 3, beta);
    e.v_y = limit(e.v_x * std::tan(beta), -10000.0, 10000.0);
  }
  return e;
}

MotionEstimate estimateMotion(double x, double y, double yaw, double last_x, double last_y, double last_yaw, double dt,
                              double vehicle_speed)
{
  MotionEstimate e = estimateMotionUnclipped(x, y, yaw, last_x, last_y, last_yaw, dt, vehicle_speed);
  // v_y was derived from the unlimited v_x, so limiting v_x here does not rescale it.
  e.v_x = limit(e.v_x, 0.0, 2.0);
  e.v_y = limit(e.v_y, -0.5, 0.5);
  e.r = limit(e.r, -1.0, 1.0);
  return e;
}

const MotionEstimate& MotionFilter::filter(const MotionEstimate& raw, double dt)
{
  if (!started_)
  {
    state_ = raw;
    started_ = true;
    return state_;
  }
  // With tau 0.15 and dt 0.05 the gain is 0.25, a quarter of the gap closed per call. The returned
  // reference is to state_, which the next call overwrites.
  const double gain = dt / (tau_ + dt);
  state_.v_x += gain * (raw.v_x - state_.v_x);
  state_.v_y += gain * (raw.v_y - state_.v_y);
  state_.r += gain * (raw.r - state_.r);
  return state_;
}

double rangeGuard(double steer, double last_steer, bool* corrected, double range)
{
  *corrected = std::isnan(steer) || std::fabs(steer) > range;
  // Tested apart because limit would pass the NaN on; an infinity is handled by limit.
  if (std::isnan(steer))
    return last_steer;
  return limit(steer, -range, range);
}

double jumpGuard(double steer, double last_steer, double* reject_count, double limit)
{
  // Judges the size of the answer, not its distance from last_steer. With the default limits, 2.0
  // leaves rangeGuard as 1.571 and is then rejected here, being above 1.047.
  if (std::fabs(steer) > limit)
  {
    *reject_count += 1.0;
    return last_steer;
  }
  return steer;
}

double headingError(double yaw, double reference_yaw)
{
  // Whole turns as often as needed: the pose topics may count turns, and the
  // model step never wraps its own heading, so after a few turns of the car
  // a single turn would leave a car on the path's heading with 2*pi of error.
  return HeadingWrap::byWholeTurns(yaw - reference_yaw);
}

void predictedPath(double x, double y, double yaw, const std::vector<PathPlanner::PoseStamped>& reference,
                   const std::vector<NMPC::State>& predicted, double dt, double v_target, std::vector<DrawnPose>* out)
{
  out->clear();
  if (predicted.empty())
    return;
  out->push_back({x, y, yaw});
  if (reference.empty())
    return;
  const size_t last_ref = reference.size() - 1;
  for (size_t k = 1; k < predicted.size(); ++k)
  {
    // Refers into *out, so it must not be used after the push_back below, which may move the
    // elements.
    const DrawnPose& prev = out->back();
    const double theta = reference[std::min(k - 1, last_ref)].yaw + predicted[k - 1].e_psi;
    DrawnPose p;
    p.x = prev.x + dt * v_target * std::cos(theta);
    p.y = prev.y + dt * v_target * std::sin(theta);
    p.yaw = HeadingWrap::once(reference[std::min(k, last_ref)].yaw + predicted[k].e_psi);
    out->push_back(p);
  }
}

void formatLogLine(const LogRecord& rec, std::string* out)
{
  // The order is the format: readers of the line can tell the numbers apart by position alone.
  const double values[] = {rec.v_y,          rec.r,         rec.v_y_noisy, rec.r_noisy, rec.state_r,   rec.state_v_y,
                           rec.state_v_x,    rec.state_yaw, rec.state_x,   rec.state_y, rec.steer_deg, rec.force,
                           rec.reject_count, rec.e_y,       rec.e_psi,     rec.t_tick,  rec.t_ref,     rec.t_ctrl};
  std::ostringstream line;
  for (double v : values)
    line << ',' << v;
  *out = line.str();
}
}  // namespace VehicleCycle
