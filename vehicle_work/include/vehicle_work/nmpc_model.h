#pragma once
// Continuous-time model of the NMPC in path-error coordinates and its exact
// Jacobians. x = (r, v_y, e_psi, e_y), input delta = steer_angle, known
// longitudinal speed v (m/s) and path curvature kappa (1/m):
//   f0 = r'     = (l_f*F_f(alpha_f)*cos(delta) - l_r*F_r(alpha_r)) / I_z
//   f1 = v_y'   = (F_f(alpha_f)*cos(delta) + F_r(alpha_r)) / m - v*r
//   f2 = e_psi' = r - kappa*(v*cos(e_psi) - v_y*sin(e_psi)) / (1 - kappa*e_y)
//   f3 = e_y'   = v_y + v*e_psi
// Slip-angle derivatives, s_f = 1/(1 + ((v_y + l_f r)/v)^2), s_r likewise:
//   d alpha_f/dr = -(l_f/v) s_f, d alpha_f/dv_y = -s_f/v, d alpha_f/d delta = 1
//   d alpha_r/dr =  (l_r/v) s_r, d alpha_r/dv_y = -s_r/v, d alpha_r/d delta = 0
// v = 0 or kappa*e_y = 1 make the values infinite or not a number.

#include <array>

#include <vehicle_work/nmpc_records.h>
#include <vehicle_work/nmpc_single_track.h>

namespace NMPC
{
using ModelVector = std::array<double, 4>;  // one value per state component r, v_y, e_psi, e_y

// A = df/dx (row = component of f, column = component of x), B = df/d delta.
struct ModelJacobians
{
  std::array<ModelVector, 4> A;
  ModelVector B;
};

TyreCoefficients frontTyre(const Model& model);
TyreCoefficients rearTyre(const Model& model);

// f(x, delta; v, kappa) with x and delta taken from `point`.
ModelVector evaluateModel(const Model& model, const State& point, double v, double kappa);

// Exact A and B at `point`, speed v and curvature kappa.
ModelJacobians evaluateJacobians(const Model& model, const State& point, double v, double kappa);

// The path-error part that every prediction model shares: f2, f3 and rows
// 2 and 3 of A and B (written into *j).
double headingErrorRate(const State& point, double v, double kappa);
double lateralErrorRate(const State& point, double v);
void pathErrorJacobianRows(const State& point, double v, double kappa, ModelJacobians* j);
}  // namespace NMPC
