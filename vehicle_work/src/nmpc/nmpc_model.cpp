/*
 * Computes the rates of r, v_y, e_psi and e_y for a single-track car with nonlinear tyres, and
 * their analytic derivatives by state and steering. Both go from slip angles to tyre forces to
 * rates, so a change to one evaluation needs the matching change in the other. Speed v must not be
 * zero, since the slip terms divide by it.
 */
#include <vehicle_work/nmpc_model.h>

#include <cmath>

namespace NMPC
{
TyreCoefficients frontTyre(const Model& model)
{
  return {model.B_f, model.C_f, model.D_f, model.E_f};
}

TyreCoefficients rearTyre(const Model& model)
{
  return {model.B_r, model.C_r, model.D_r, model.E_r};
}

namespace
{
AxleGeometry axles(const Model& model)
{
  return {model.l_f, model.l_r};
}

// Path-error kinematics: heading-error rate without the yaw-rate term,
// kappa*(v*cos(e_psi) - v_y*sin(e_psi))/(1 - kappa*e_y).
double pathHeadingRate(const State& point, double v, double kappa)
{
  // Divides by zero at e_y = 1/kappa, the centre of the path's curve. With v = 10, kappa = 0.1 and
  // no heading error or v_y, the rate is 1.0 rad/s at e_y = 0 and 1.25 at e_y = 2.
  return kappa * (v * std::cos(point.e_psi) - point.v_y * std::sin(point.e_psi)) / (1.0 - kappa * point.e_y);
}
}  // namespace

ModelVector evaluateModel(const Model& model, const State& point, double v, double kappa)
{
  const SlipAngles alpha = slipAngles(axles(model), point.steer_angle, point.v_y, point.r, v);
  const double front_force = tyreForce(frontTyre(model), alpha.front);
  const double rear_force = tyreForce(rearTyre(model), alpha.rear);
  const LateralRates rates =
      lateralRates(axles(model), model.m, model.I_z, point.steer_angle, point.r, v, front_force, rear_force);
  return {rates.r_dot, rates.v_y_dot, headingErrorRate(point, v, kappa), lateralErrorRate(point, v)};
}

// Fills rows 2 and 3 completely and leaves rows 0 and 1 to the caller's tyre or kinematic model.
void pathErrorJacobianRows(const State& point, double v, double kappa, ModelJacobians* j)
{
  const double cos_e_psi = std::cos(point.e_psi);
  const double sin_e_psi = std::sin(point.e_psi);
  const double path_factor = 1.0 - kappa * point.e_y;
  j->A[2][0] = 1.0;
  j->A[2][1] = kappa * sin_e_psi / path_factor;
  j->A[2][2] = kappa * (v * sin_e_psi + point.v_y * cos_e_psi) / path_factor;
  // e_y appears only in the denominator, so its derivative brings a second kappa and the squared
  // path factor.
  j->A[2][3] = -kappa * kappa * (v * cos_e_psi - point.v_y * sin_e_psi) / (path_factor * path_factor);
  j->B[2] = 0.0;

  j->A[3][0] = 0.0;
  j->A[3][1] = 1.0;
  j->A[3][2] = v;
  j->A[3][3] = 0.0;
  j->B[3] = 0.0;
}

double headingErrorRate(const State& point, double v, double kappa)
{
  return point.r - pathHeadingRate(point, v, kappa);
}

double lateralErrorRate(const State& point, double v)
{
  // Uses the small-angle form of v*sin(e_psi) + v_y*cos(e_psi), which makes the constant row 3 of
  // the Jacobian exact for this rate.
  return point.v_y + v * point.e_psi;
}

ModelJacobians evaluateJacobians(const Model& model, const State& point, double v, double kappa)
{
  const double delta = point.steer_angle;
  const SlipAngles alpha = slipAngles(axles(model), delta, point.v_y, point.r, v);
  const double front_force = tyreForce(frontTyre(model), alpha.front);
  const double front_slope = tyreForceDerivative(frontTyre(model), alpha.front);
  const double rear_slope = tyreForceDerivative(rearTyre(model), alpha.rear);

  // z_f and z_r are the tangents of the flow angles at the axles; s_f and s_r are the atan
  // derivatives 1/(1 + z^2) that the chain rule needs.
  const double z_f = (point.v_y + model.l_f * point.r) / v;
  const double z_r = (point.v_y - model.l_r * point.r) / v;
  const double s_f = 1.0 / (1.0 + z_f * z_f);
  const double s_r = 1.0 / (1.0 + z_r * z_r);
  const double d_alpha_f_d_r = -(model.l_f / v) * s_f;
  const double d_alpha_f_d_v_y = -(1.0 / v) * s_f;
  const double d_alpha_r_d_r = (model.l_r / v) * s_r;
  const double d_alpha_r_d_v_y = -(1.0 / v) * s_r;

  const double cos_delta = std::cos(delta);
  // The front slip angle rises one for one with delta, so front_slope enters the product rule
  // without a further factor.
  const double sin_delta = std::sin(delta);
  // d(F_f(alpha_f)*cos(delta))/d delta
  const double front_lateral_d_delta = cos_delta * front_slope - sin_delta * front_force;

  ModelJacobians j{};
  // Front and rear forces turn the car in opposite senses, hence the minus here and the plus in
  // the v_y row.
  j.A[0][0] =
      (model.l_f * cos_delta * front_slope * d_alpha_f_d_r - model.l_r * rear_slope * d_alpha_r_d_r) / model.I_z;
  j.A[0][1] =
      (model.l_f * cos_delta * front_slope * d_alpha_f_d_v_y - model.l_r * rear_slope * d_alpha_r_d_v_y) / model.I_z;
  j.A[0][2] = 0.0;
  j.A[0][3] = 0.0;
  j.B[0] = model.l_f * front_lateral_d_delta / model.I_z;

  // The trailing -v comes from the -v*r term of the lateral rate in the car's rotating frame.
  j.A[1][0] = (cos_delta * front_slope * d_alpha_f_d_r + rear_slope * d_alpha_r_d_r) / model.m - v;
  j.A[1][1] = (cos_delta * front_slope * d_alpha_f_d_v_y + rear_slope * d_alpha_r_d_v_y) / model.m;
  j.A[1][2] = 0.0;
  j.A[1][3] = 0.0;
  j.B[1] = front_lateral_d_delta / model.m;

  pathErrorJacobianRows(point, v, kappa, &j);
  return j;
}
}  // namespace NMPC
