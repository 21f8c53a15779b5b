#pragma once
// Configuration, state and result records of the linear (kinematic) MPC.
// Plain structures, passed by constant reference.

namespace MPC
{
struct State
{
  double x;            // position, m
  double y;            // position, m
  double yaw;          // heading, rad
  double v;            // speed, m/s
  double steer_angle;  // front-wheel angle, rad
  double accel;        // acceleration, m/s^2
};

struct Parameters
{
  int pred_horizon;     // N: predicted states x_0 ... x_{N-1}
  int control_horizon;  // Nc: free control moves; steps t >= Nc-1 reuse the last one
  double dt;            // step length, s
};

struct Model
{
  double l_f;  // centre of gravity to front axle, m
  double l_r;  // centre of gravity to rear axle, m (must not be 0)
};

struct HardConstraint
{
  double max_steer;       // rad; bounds the slip angle at beta(+-max_steer)
  double max_accel;       // m/s^2
  double min_accel;       // m/s^2
  double max_steer_rate;  // rad/s
  double max_jerk;        // m/s^3
};

// Note which weight weighs which move: w_accel weighs the slip-angle move and
// w_steer the acceleration move.
struct CostFunctionWeights
{
  double w_position;  // on x and y
  double w_angle;     // on yaw
  double w_velocity;  // on v
  double w_accel;     // on every slip-angle move beta_j
  double w_steer;     // on every acceleration move a_j
};

struct ControlOutput
{
  // 0: the solver ran through (whatever it found); > 0: the solver's own
  // error number; < 0: refused by the controller (see
  // qp_layer/controller_common.h: ControllerCommon::kErrorInputTooShort,
  // kErrorNonFiniteProblem, kErrorBadHorizon).
  int error_code;
  double steer;  // steering command from beta_0, rad (NaN when the solver found no solution)
  double accel;  // acceleration command a_0, m/s^2
};
}  // namespace MPC
