/*
 * Screens single command values and tracks the age of accepted commands on a clock the caller
 * passes in. accept() restarts the age and arms one stale report; clear() returns the watch to
 * having no command.
 */
#include "vehicle_sim/command_guard.h"

#include <cmath>

namespace vehicle_sim
{

CommandCheck checkCommandValue(double value, double max_abs)
{
  // Has to come first: NaN compares false with any bound and would pass as ok.
  if (!std::isfinite(value))
    return CommandCheck::kNotFinite;
  if (std::fabs(value) > max_abs)
    return CommandCheck::kOutOfRange;
  return CommandCheck::kOk;
}

const char* describeCheck(CommandCheck check)
{
  switch (check)
  {
    case CommandCheck::kNotFinite:
      return "not finite";
    case CommandCheck::kOutOfRange:
      return "out of range";
    case CommandCheck::kOk:
      break;
  }
  return "ok";
}

void CommandWatch::accept(double now_s)
{
  last_s_ = now_s;
  has_command_ = true;
  stale_reported_ = false;
}

void CommandWatch::clear()
{
  has_command_ = false;
  stale_reported_ = false;
}

bool CommandWatch::fresh(double now_s) const
{
  return has_command_ && now_s - last_s_ <= timeout_s_;
}

bool CommandWatch::justWentStale(double now_s)
{
  if (!has_command_ || fresh(now_s) || stale_reported_)
    return false;
  stale_reported_ = true;
  return true;
}

bool Throttle::allow(double now_s)
{
  // used_ lets the first call through. Refused calls leave last_s_ alone, so a steady stream still
  // gets one pass per period.
  if (used_ && now_s - last_s_ < period_s_)
    return false;
  used_ = true;
  last_s_ = now_s;
  return true;
}

}  // namespace vehicle_sim
