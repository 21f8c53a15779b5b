// Lateral tyre force of the magic formula.
//
//   F(alpha) = D * sin(C * atan(B*alpha - E*(B*alpha - atan(B*alpha))))
//
// alpha: slip angle, rad (positive when the wheel points left of its travel);
// B stiffness factor (1/rad), C shape factor, D peak force (N), E curvature
// factor. The slope at alpha = 0, the cornering stiffness, is B*C*D in N/rad.
#pragma once

namespace vehicle_sim
{

struct MagicFormula
{
  double B = 10.0;  // stiffness factor, 1/rad
  double C = 1.3;   // shape factor
  double D = 9.5;   // peak force, N
  double E = -1.5;  // curvature factor
};

// Lateral force in N for a slip angle in rad.
double lateralForce(const MagicFormula& tyre, double slip_angle);

// d F / d alpha at alpha = 0, N/rad.
inline double corneringStiffness(const MagicFormula& tyre)
{
  return tyre.B * tyre.C * tyre.D;
}

}  // namespace vehicle_sim
