#pragma once

namespace brisko_status
{
// Speed and steering angle of the car, estimated from the change of its pose
// between two ticks of the status node.
//   speed      m/s, never negative
//   angle_deg  front steering angle, degrees, positive when the heading rises
struct StatusEstimate
{
  double speed;
  double angle_deg;
};

// One estimate over a tick of dt seconds in which the car moved by (dx, dy)
// metres and its heading changed by dyaw radians (any range, brought into
// (-pi, pi] by angles::normalize_angle):
//   speed = |(dx, dy)| / dt
//   angle = atan(wheelbase * yaw_rate / speed), 0 when speed <= min_steer_speed
// Returns false, leaving `out` untouched, unless dt > 0 (a clock standing
// still, running back or not a number gives no estimate).
bool estimateStatus(double dx, double dy, double dyaw, double dt, double wheelbase, double min_steer_speed,
                    StatusEstimate* out);
}  // namespace brisko_status
