/*
 * Builds the named parameter sets of the dynamic car and estimates the steady lateral acceleration
 * its tyres can hold.
 */
#include "vehicle_sim/car_variants.h"

#include <cmath>

namespace vehicle_sim
{

DynamicCarParams defaultCar()
{
  return DynamicCarParams{};
}

DynamicCarParams conservativeCar()
{
  DynamicCarParams p;
  p.max_steer_rate = 100.0 * M_PI / 180.0;
  p.steer_tau = 0.05;
  p.speed_tau = 0.1;
  return p;
}

const std::vector<std::string>& carNames()
{
  static const std::vector<std::string> names{"default", "conservative"};
  return names;
}

bool carByName(const std::string& name, DynamicCarParams* out)
{
  // A new name has to be added to carNames() as well; an unknown one leaves *out untouched.
  if (name == "default")
    *out = defaultCar();
  else if (name == "conservative")
    *out = conservativeCar();
  else
    return false;
  return true;
}

double peakLateralForce(const MagicFormula& tyre)
{
  // Below C = 1 the sine never reaches its crest: C = 0.5 levels off near 0.71 D.
  return tyre.C >= 1.0 ? tyre.D : tyre.D * std::sin(tyre.C * M_PI / 2.0);
}

double rearAxleLateralGrip(const DynamicCarParams& p)
{
  // In a steady turn the yaw moments balance, so the rear axle carries l_f / (l_f + l_r) of the
  // lateral load.
  return p.grip * peakLateralForce(p.rear) * (p.l_f + p.l_r) / (p.mass * p.l_f);
}

double frontAxleLateralGrip(const DynamicCarParams& p)
{
  return p.grip * peakLateralForce(p.front) * (p.l_f + p.l_r) / (p.mass * p.l_r);
}

double lateralGrip(const DynamicCarParams& p)
{
  return std::fmin(rearAxleLateralGrip(p), frontAxleLateralGrip(p));
}

}  // namespace vehicle_sim
