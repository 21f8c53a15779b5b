/*
 * Estimates speed and steering from the difference between the latest pose values and a stored
 * reference pose. Inputs only overwrite the latest values, so the last one before a step counts.
 * The reference moves on the first tick and after a successful estimate.
 */
#include "brisko_status/status_tick.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <brisko_status/status_params.h>
#include "brisko_status/status_estimate.h"

namespace brisko_status
{
namespace
{
double ageOf(double arrived_s, double now_s)
{
  // Infinity wins the std::max in oldestInputAge; a NaN there would make the result depend on
  // argument order.
  return std::isnan(arrived_s) ? std::numeric_limits<double>::infinity() : now_s - arrived_s;
}
}  // namespace

StatusConfig::StatusConfig()
{
  setStatusParamDefaults(this);
}

StatusTick::StatusTick(const StatusConfig& config)
    : config_(config),
      x_at_s_(std::numeric_limits<double>::quiet_NaN()),
      y_at_s_(std::numeric_limits<double>::quiet_NaN()),
      yaw_at_s_(std::numeric_limits<double>::quiet_NaN())
{
}

void StatusTick::onPoseX(double x, double now_s)
{
  x_ = x;
  x_at_s_ = now_s;
  ++counters_.pose_messages;
}

void StatusTick::onPoseY(double y, double now_s)
{
  y_ = y;
  y_at_s_ = now_s;
  ++counters_.pose_messages;
}

void StatusTick::onPoseYaw(double yaw, double now_s)
{
  yaw_ = yaw;
  yaw_at_s_ = now_s;
  ++counters_.pose_messages;
}

const StatusRecord& StatusTick::step(double now_s)
{
  ++counters_.ticks;
  if (first_run_)
  {
    first_run_ = false;
    takeReference(now_s);
    publishZeros();
    return record_;
  }
  // With steps at 10.0, 10.0 and 10.1 s, the second is refused and the third measures 0.1 s from
  // the first.
  if (!estimate(now_s - last_time_s_))
  {
    // The clock stood still or ran back: no estimate, and the reference
    // stays, so the next tick measures from it.
    ++counters_.clock_guards;
    publishZeros();
    return record_;
  }
  // Must follow estimate(), which still needs the old reference.
  takeReference(now_s);
  return record_;
}

double StatusTick::oldestInputAge(double now_s) const
{
  return std::max({ageOf(x_at_s_, now_s), ageOf(y_at_s_, now_s), ageOf(yaw_at_s_, now_s)});
}

void StatusTick::takeReference(double now_s)
{
  prev_x_ = x_;
  prev_y_ = y_;
  prev_yaw_ = yaw_;
  last_time_s_ = now_s;
}

bool StatusTick::estimate(double dt)
{
  StatusEstimate est;
  // The yaw difference may be unwrapped: 3.1 to -3.1 gives -6.2, which estimateStatus brings to
  // about 0.083 rad.
  if (!estimateStatus(x_ - prev_x_, y_ - prev_y_, yaw_ - prev_yaw_, dt, config_.wheelbase, config_.min_steer_speed,
                      &est))
    return false;
  record_.estimated = true;
  record_.speed = est.speed;
  record_.angle_deg = est.angle_deg;
  return true;
}

void StatusTick::publishZeros()
{
  // A fresh record also resets estimated, which keeps the node from logging.
  record_ = StatusRecord();
}
}  // namespace brisko_status
