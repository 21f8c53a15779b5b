#include "brisko_status/status_estimate.h"

#include <cmath>

#include <angles/angles.h>

namespace brisko_status
{
bool estimateStatus(double dx, double dy, double dyaw, double dt, double wheelbase, double min_steer_speed,
                    StatusEstimate* out)
{
  if (!(dt > 0.0))
    return false;
  const double speed = std::sqrt(dx * dx + dy * dy) / dt;
  const double yaw_rate = angles::normalize_angle(dyaw) / dt;
  // Below the set speed (1 mm/s built in) the ratio is noise: turning on the
  // spot reports no steering.
  const double angle = std::fabs(speed) > min_steer_speed ? std::atan(wheelbase * yaw_rate / speed) : 0.0;
  out->speed = speed;
  out->angle_deg = angles::to_degrees(angle);
  return true;
}
}  // namespace brisko_status
