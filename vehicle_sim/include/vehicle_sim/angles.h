// Angle helper shared by the simulated cars.
#pragma once

#include <cmath>

namespace vehicle_sim {

// a brought into [-pi, pi); a must be finite. An angle already in range is
// returned unchanged, to the bit.
inline double wrapAngle(double a) {
  if (a >= -M_PI && a < M_PI) return a;
  const double two_pi = 2.0 * M_PI;
  double w = std::fmod(a + M_PI, two_pi);
  if (w < 0) w += two_pi;
  return w - M_PI;
}

}  // namespace vehicle_sim
