#pragma once
// Options of the NMPC controller beyond its built-in rules. Every option is
// off in a default-constructed record, and a controller without options
// builds exactly the QP of its built-in rules (nmpc.h).

namespace NMPC
{
// How each model step x_k -> x_{k+1} over dt is discretised, given the
// continuous affine model x' = A x + B delta + c of that step.
enum class Discretisation
{
  kExplicitEuler,  // built-in: x_{k+1} = x_k + dt*(A x_k + B delta + c)
  kZeroOrderHold,  // exact for delta held over the step: matrix exponential of
                   // the augmented system [[A, B, c], [0, 0, 0], [0, 0, 0]]*dt
};

// Where each model step is linearised.
enum class Linearisation
{
  kGivenPoint,       // built-in: every step at the given linearisation point;
                     // the model value fbar at reference point 1
  kSteadyCornering,  // step k at the steady cornering point of its own speed and
                     // curvature (nmpc_steady_state.h), fbar there as well
};

// Which single-track model predicts the car.
enum class PredictionModel
{
  kDynamic,    // built-in: magic-formula tyres (nmpc_model.h)
  kKinematic,  // tyres that do not slip; yaw rate and lateral velocity follow
               // their kinematic values with a first-order lag (nmpc_kinematic_model.h)
};

struct Options
{
  Discretisation discretisation = Discretisation::kExplicitEuler;
  Linearisation linearisation = Linearisation::kGivenPoint;
  PredictionModel model = PredictionModel::kDynamic;
  // Time constant of the kinematic model's lag, s (> 0).
  double kinematic_lag = 0.05;
  // The costs on r, v_y, e_psi and delta and the heading soft bound taken
  // about the steady cornering values of each step (r_ss, v_y_ss, -beta_ss,
  // delta_ss) instead of 0. The lateral error keeps 0 as its reference.
  bool steady_state_references = false;
  // Adds (w_steer_change/2)*(delta_j - delta_{j-1})^2 for j = 1..Nc-1 and
  // (w_steer_change/2)*(delta_0 - state.steer_angle)^2 to the cost. These
  // terms are part of the QP's pattern when the option is on, whatever the
  // weight (which may thus be changed between solves, zero included).
  bool steer_change_cost = false;
  double w_steer_change = 0.0;
};

// True when every option describes something the controller can build
// (a positive finite kinematic lag, a finite non-negative steering-change
// weight).
bool optionsValid(const Options& options);
}  // namespace NMPC
