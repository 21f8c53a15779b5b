#pragma once

namespace control_deliver
{
// The two actuator commands made of one desired status.
//   speed      m/s, exactly as received (never scaled, clamped or negated)
//   steer_deg  steering angle as received, degrees
//   steer_rad  the same angle in radians
struct ActuatorCommand
{
  double speed;
  double steer_deg;
  double steer_rad;
};

// Degrees to radians as the actuator side expects them: deg * pi, then / 180.
double degreesToRadians(double deg);

// Fills `out` from a desired speed (m/s) and steering angle (degrees).
// Returns false, and leaves `out` untouched, when either value is not a
// finite number: such a command must not reach the actuators.
bool convertDesiredStatus(double speed, double steer_deg, ActuatorCommand* out);
}  // namespace control_deliver
