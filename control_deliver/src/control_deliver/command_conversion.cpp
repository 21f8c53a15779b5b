/*
 * Converts one desired speed and steering angle into actuator values, rejecting both when either
 * is not finite; 90 degrees gives about 1.571 rad.
 */
#include "control_deliver/command_conversion.h"

#include <cmath>

namespace control_deliver
{
double degreesToRadians(double deg)
{
  return deg * 3.141592653589793 / 180.0;
}

bool convertDesiredStatus(double speed, double steer_deg, ActuatorCommand* out)
{
  if (!std::isfinite(speed) || !std::isfinite(steer_deg))
    return false;
  out->speed = speed;
  out->steer_deg = steer_deg;
  out->steer_rad = degreesToRadians(steer_deg);
  return true;
}
}  // namespace control_deliver
