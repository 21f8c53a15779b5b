/*
 * Moves a value towards its target by the exact first-order lag response, then caps the change by
 * the rise and fall rates.
 */
#include "vehicle_sim/actuator.h"

#include <cmath>

namespace vehicle_sim
{

double stepLag(const Lag& lag, double y, double u, double h)
{
  const double gain = lag.tau > 0.0 ? 1.0 - std::exp(-h / lag.tau) : 1.0;
  const double change = (u - y) * gain;
  return y + clampTo(change, -lag.max_fall_rate * h, lag.max_rise_rate * h);
}

}  // namespace vehicle_sim
