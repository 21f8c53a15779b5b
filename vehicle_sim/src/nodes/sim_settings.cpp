/*
 * Reads each node parameter through one range check and measures the simulated time between loop
 * ticks. Settings collect in a local copy that reaches the caller only once every check has
 * passed, so a failed read leaves the caller's struct untouched.
 */
#include "sim_settings.h"

#include <cmath>
#include <limits>

namespace vehicle_sim
{

bool readBoundedParam(const ros::NodeHandle& priv, const std::string& name, double fallback, double lo, double hi,
                      double* out)
{
  double value = fallback;
  // A missing parameter keeps the fallback, while one that is set but not numeric is an error; the
  // fallback then passes the same range check.
  if (priv.hasParam(name) && !priv.getParam(name, value))
  {
    ROS_ERROR("parameter %s must be a number", priv.resolveName(name).c_str());
    return false;
  }
  // NaN compares false with both bounds, so it needs the separate finite test.
  if (!std::isfinite(value) || value < lo || value > hi)
  {
    ROS_ERROR("parameter %s = %g is outside [%g, %g]", priv.resolveName(name).c_str(), value, lo, hi);
    return false;
  }
  *out = value;
  return true;
}

bool readSimSettings(const ros::NodeHandle& priv, const SimSettings& defaults, SimSettings* out)
{
  // The largest finite double, which leaves the timeout without a practical upper limit.
  const double inf = std::numeric_limits<double>::max();
  SimSettings s = defaults;
  double seed = defaults.noise.seed;
  // The chain stops at the first failure, so one error is logged per call.
  const bool ok =
      readBoundedParam(priv, "initial_x", defaults.initial_x, -1e6, 1e6, &s.initial_x) &&
      readBoundedParam(priv, "initial_y", defaults.initial_y, -1e6, 1e6, &s.initial_y) &&
      readBoundedParam(priv, "initial_yaw", defaults.initial_yaw, -1e3, 1e3, &s.initial_yaw) &&
      readBoundedParam(priv, "rate", defaults.rate_hz, 10.0, 1000.0, &s.rate_hz) &&
      readBoundedParam(priv, "pose_noise_stddev", defaults.noise.position_stddev, 0.0, 100.0,
                       &s.noise.position_stddev) &&
      readBoundedParam(priv, "yaw_noise_stddev", defaults.noise.yaw_stddev, 0.0, 10.0, &s.noise.yaw_stddev) &&
      readBoundedParam(priv, "noise_seed", seed, 0.0, 4294967295.0, &seed) &&
      readBoundedParam(priv, "command_timeout", defaults.command_timeout_s, 1e-3, inf, &s.command_timeout_s);
  if (!ok)
    return false;
  if (seed != std::floor(seed))
  {
    ROS_ERROR("parameter %s = %g must be a whole number", priv.resolveName("noise_seed").c_str(), seed);
    return false;
  }
  s.noise.seed = static_cast<unsigned>(seed);
  *out = s;
  return true;
}

double TickClock::next()
{
  const ros::Time now = ros::Time::now();
  double dt = (now - last_).toSec();
  last_ = now;
  // last_ has already moved, so after a jump from 12.0 back to 5.0 s this tick gives 0 and one at
  // 5.02 gives 0.02.
  if (!(dt > 0.0))
    return 0.0;  // the clock stood still or was set back
  if (dt > max_step_s_)
  {
    ROS_WARN_THROTTLE(1.0, "simulator loop stalled for %.3f s; simulating %.3f s of it", dt, max_step_s_);
    dt = max_step_s_;
  }
  return dt;
}

}  // namespace vehicle_sim
