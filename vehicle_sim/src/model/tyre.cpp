/*
 * Evaluates the magic formula; the outer sine keeps the force within +-D at any slip angle.
 */
#include "vehicle_sim/tyre.h"

#include <cmath>

namespace vehicle_sim
{

double lateralForce(const MagicFormula& tyre, double slip_angle)
{
  const double b_alpha = tyre.B * slip_angle;
  return tyre.D * std::sin(tyre.C * std::atan(b_alpha - tyre.E * (b_alpha - std::atan(b_alpha))));
}

}  // namespace vehicle_sim
