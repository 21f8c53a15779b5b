#include "control_deliver/relay_tick.h"

#include <cfloat>
#include <cmath>

#include <control_deliver/relay_params.h>

namespace control_deliver
{
namespace
{
// The ROS clock counts whole nanoseconds; a difference of seconds formed in
// doubles may fall short of the timeout by less than that.
constexpr double kClockResolution = 1e-9;
}  // namespace

RelayConfig::RelayConfig()
{
  setRelayParamDefaults(this);
}

double degreesToRadians(double deg)
{
  // Below this size deg * pi cannot overflow, and the built-in order of
  // operations (multiply, then divide) gives the built-in bits.
  if (std::fabs(deg) <= DBL_MAX / 4.0)
    return deg * M_PI / 180.0;
  return deg / 180.0 * M_PI;
}

RelayTick::RelayTick(const RelayConfig& config) : config_(config) {}

void RelayTick::onDesiredStatus(double speed, double steer_deg, double)
{
  pending_ = true;
  pending_speed_ = speed;
  pending_steer_deg_ = steer_deg;
}

const RelayRecord& RelayTick::step(double now_s)
{
  if (!started_)
  {
    started_ = true;
    last_command_s_ = now_s;
  }
  record_ = RelayRecord();
  if (pending_)
  {
    pending_ = false;
    if (convertPending())
      relay(now_s);
    else
      ++counters_.dropped;
    return record_;
  }
  guardTimeout(now_s);
  return record_;
}

double RelayTick::silentFor(double now_s) const
{
  return started_ ? now_s - last_command_s_ : 0.0;
}

// Fills the record from the pending desired status; false (record Dropped)
// when a value in or out is not finite: such a command must not reach the
// actuators, and the car keeps the last finite one.
bool RelayTick::convertPending()
{
  record_.speed = pending_speed_;
  record_.steer_deg = pending_steer_deg_;
  record_.steer_rad = degreesToRadians(pending_steer_deg_);
  const bool usable =
      std::isfinite(record_.speed) && std::isfinite(record_.steer_deg) && std::isfinite(record_.steer_rad);
  record_.kind = usable ? RelayRecord::Kind::Relayed : RelayRecord::Kind::Dropped;
  return usable;
}

void RelayTick::relay(double now_s)
{
  ++counters_.relayed;
  if (stopped_)
  {
    stopped_ = false;
    record_.stop_ended = true;
    record_.silent_s = silentFor(now_s);
  }
  last_command_s_ = now_s;
}

void RelayTick::guardTimeout(double now_s)
{
  if (!(config_.command_timeout_s > 0.0))
    return;
  const double silent = silentFor(now_s);
  // A clock that went back (silent < 0) leaves the age of the last command
  // unknown: the car stops until the next command.
  const bool clock_went_back = silent < 0.0;
  if (!stopped_ && !clock_went_back && !(silent + kClockResolution >= config_.command_timeout_s))
    return;
  if (!stopped_)
  {
    stopped_ = true;
    record_.stop_began = true;
    ++counters_.stops;
  }
  record_.kind = RelayRecord::Kind::Stopped;
  record_.speed = 0.0;
  record_.silent_s = silent;
  ++counters_.stop_commands;
}
}  // namespace control_deliver
