#pragma once
// Configuration, state and result records of the nonlinear path-tracking
// controller. Plain structures, passed by constant reference.

namespace NMPC
{
struct Parameters
{
  int pred_horizon;     // N: predicted states x_0 ... x_{N-1}
  int control_horizon;  // Nc: free steering moves; steps t >= Nc-1 reuse the last one
  double dt;            // step length, s
};

// The first four fields form the QP's state vector x = (r, v_y, e_psi, e_y);
// steer_angle is the control input delta.
struct State
{
  double r;            // yaw rate, rad/s
  double v_y;          // lateral velocity in the vehicle frame, m/s
  double e_psi;        // heading error: vehicle yaw minus reference yaw, rad
  double e_y;          // lateral error to the reference path, m
  double v_x;          // longitudinal speed, m/s
  double steer_angle;  // front-wheel steering angle, rad
};

// Single-track model with Pacejka magic-formula tyres (a = f front, r rear):
//   F_a(alpha) = D_a * sin(C_a * atan(B_a*alpha - E_a*(B_a*alpha - atan(B_a*alpha))))
struct Model
{
  double l_f;  // centre of gravity to front axle, m
  double l_r;  // centre of gravity to rear axle, m
  double m;    // mass, kg
  double D_f;
  double D_r;  // peak factors, N
  double B_f;
  double B_r;  // stiffness factors
  double C_f;
  double C_r;  // shape factors
  double E_f;
  double E_r;        // curvature factors
  double wheelbase;  // m; not used by the controller (read by the node's vehicle model)
  double I_z;        // yaw moment of inertia, kg m^2
};

struct HardConstraint
{
  double max_steer;          // |delta_j| <= max_steer, rad (hard)
  double max_steer_rate;     // |delta_j - delta_{j-1}| <= dt * max_steer_rate, rad/s (hard)
  double max_lateral_error;  // |e_y| <= bound, m (soft, slack weighted by w_lateral_slack)
  double max_heading_error;  // |e_psi| <= bound, rad (soft, slack weighted by w_heading_slack)
};

// Each weight w adds (w/2) * variable^2 to the cost; every reference is 0.
struct CostFunctionWeights
{
  double w_yaw_rate;
  double w_lateral_velocity;
  double w_heading_error;
  double w_lateral_error;
  double w_steer;
  double w_heading_slack;
  double w_lateral_slack;
};

struct ControlOutput
{
  // 0: the solver ran through (whatever it found); > 0: the solver's own
  // error number; < 0: refused by the controller (see
  // qp_layer/controller_common.h: ControllerCommon::kErrorInputTooShort,
  // kErrorNonFiniteProblem, kErrorBadHorizon).
  int error_code;
  double steer;  // steering command delta_0, rad (NaN when the solver found no solution)
};
}  // namespace NMPC
