#pragma once
// Magic-formula tyre and single-track lateral dynamics, shared by the NMPC
// model and the node's one-tick vehicle model. Header-only, no allocation.

#include <cmath>

namespace NMPC
{
// Pacejka magic-formula coefficients of one tyre.
struct TyreCoefficients
{
  double B;  // stiffness factor
  double C;  // shape factor
  double D;  // peak factor, N
  double E;  // curvature factor
};

// Phi(alpha) = B*alpha - E*(B*alpha - atan(B*alpha))
inline double magicFormulaPhi(const TyreCoefficients& tyre, double alpha)
{
  const double b_alpha = tyre.B * alpha;
  return b_alpha - tyre.E * (b_alpha - std::atan(b_alpha));
}

// Lateral tyre force F(alpha) = D*sin(C*atan(Phi(alpha))), N.
inline double tyreForce(const TyreCoefficients& tyre, double alpha)
{
  return tyre.D * std::sin(tyre.C * std::atan(magicFormulaPhi(tyre, alpha)));
}

// dF/dalpha = D*C*cos(C*atan(Phi))*Phi'/(1 + Phi^2),
// Phi'(alpha) = B - E*(B - B/(1 + B^2 alpha^2)), N/rad.
inline double tyreForceDerivative(const TyreCoefficients& tyre, double alpha)
{
  const double phi = magicFormulaPhi(tyre, alpha);
  const double b_alpha = tyre.B * alpha;
  const double d_phi = tyre.B - tyre.E * (tyre.B - tyre.B / (1.0 + b_alpha * b_alpha));
  return tyre.D * tyre.C * std::cos(tyre.C * std::atan(phi)) * d_phi / (1.0 + phi * phi);
}

// Distances from the centre of gravity to the axles, m.
struct AxleGeometry
{
  double l_f;
  double l_r;
};

// Slip angles at longitudinal speed v (rad):
//   alpha_f = delta - atan((v_y + l_f*r)/v),  alpha_r = -atan((v_y - l_r*r)/v)
struct SlipAngles
{
  double front;
  double rear;
};

inline SlipAngles slipAngles(const AxleGeometry& axles, double steer, double v_y, double r, double v)
{
  return {steer - std::atan((v_y + axles.l_f * r) / v), -std::atan((v_y - axles.l_r * r) / v)};
}

// Time derivatives of the lateral dynamics (single-track model):
//   r'   = (l_f*F_f*cos(delta) - l_r*F_r)/I_z
//   v_y' = (F_f*cos(delta) + F_r)/m - v*r
struct LateralRates
{
  double r_dot;    // rad/s^2
  double v_y_dot;  // m/s^2
};

inline LateralRates lateralRates(const AxleGeometry& axles, double m, double I_z, double steer, double r, double v,
                                 double front_force, double rear_force)
{
  const double cos_steer = std::cos(steer);
  return {(axles.l_f * front_force * cos_steer - axles.l_r * rear_force) / I_z,
          (front_force * cos_steer + rear_force) / m - v * r};
}
}  // namespace NMPC
