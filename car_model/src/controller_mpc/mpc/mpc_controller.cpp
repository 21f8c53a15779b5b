/*
 * Poses one linear MPC step as a QP and reads the first move and the predicted states back out of
 * its solution. Variables are the states of all steps followed by the moves; the index functions
 * fix this layout, and the rows follow the same order with the change limits at the end. solveOnce
 * checks the input, sizes the QP, then adds the pinned first state, the linearized model, the
 * limits and the cost, and solves. Steering enters the QP as the slip angle beta and is turned
 * back into a steering angle on the way out.
 */
#include <controller_mpc/mpc.h>

#include <algorithm>
#include <cmath>

#include <planner_core/angles.h>
#include <qp_layer/controller_common.h>

namespace MPC
{
namespace
{
constexpr int kStateSize = 4;    // x, y, v, yaw (QP order)
constexpr int kControlSize = 2;  // beta, a
constexpr int kX = 0;
constexpr int kY = 1;
constexpr int kV = 2;
constexpr int kYaw = 3;
constexpr int kBeta = 0;
constexpr int kAccel = 1;
}  // namespace

// Kinematic bicycle relation tan(beta) = tan(steer) * l_r / (l_f + l_r). With l_f = l_r = 0.125,
// 30 deg of steering gives atan(0.577 * 0.5), about 16.1 deg of slip.
double get_beta_from_steer(const Model& model, double steer)
{
  return std::atan(std::tan(steer) * model.l_r / (model.l_f + model.l_r));
}

double get_steer_from_beta(const Model& model, double beta)
{
  return std::atan(std::tan(beta) * (model.l_f + model.l_r) / model.l_r);
}

Controller::Controller() : qp_(), constraint_(), weights_(), parameters_(), model_() {}

void Controller::initialize(const Parameters& parameters, const Model& model, const HardConstraint& constraint,
                            const CostFunctionWeights& weights)
{
  parameters_ = parameters;
  model_ = model;
  constraint_ = constraint;
  weights_ = weights;
}

// Also the number of the model row that defines this component, so row and column share one index.
int Controller::state_var_idx(int t, int i) const
{
  return kStateSize * t + i;
}

// Steps past the last move reuse it: with 40 states and 20 moves, t = 25 maps to move 19, column
// 160 + 38 + i. The same number is the row of the move's bound.
int Controller::control_var_idx(int t, int i) const
{
  return kStateSize * parameters_.pred_horizon + kControlSize * std::min(t, parameters_.control_horizon - 1) + i;
}

// These rows follow the 160 state rows and 40 bound rows, so with the same horizons they run from
// 200 to 239.
int Controller::control_derivative_row_idx(int t, int i) const
{
  return kStateSize * parameters_.pred_horizon + kControlSize * parameters_.control_horizon +
         kControlSize * std::min(t, parameters_.control_horizon - 1) + i;
}

int Controller::num_variables() const
{
  return kStateSize * parameters_.pred_horizon + kControlSize * parameters_.control_horizon;
}

int Controller::num_constraints() const
{
  return kStateSize * parameters_.pred_horizon + 2 * kControlSize * parameters_.control_horizon;
}

int Controller::inputRefusal(const std::vector<PathPlanner::PoseStamped>& track_input) const
{
  if (!ControllerCommon::horizonsValid(parameters_.pred_horizon, parameters_.control_horizon))
  {
    return ControllerCommon::kErrorBadHorizon;
  }
  // Point t-1 is the reference of state t, t = 1 .. N-1.
  const bool long_enough =
      parameters_.pred_horizon < 2 || track_input.size() >= static_cast<size_t>(parameters_.pred_horizon - 1);
  return long_enough ? 0 : ControllerCommon::kErrorInputTooShort;
}

void Controller::update(const State& state, const State& linearize_point,
                        const std::vector<PathPlanner::PoseStamped>& track_input, ControlOutput* out,
                        std::vector<State>* pred_out)
{
  solveOnce(state, linearize_point, track_input, out, pred_out);
}

// On false only error_code may have changed; steer, accel and pred_out keep what the caller had in
// them.
bool Controller::solveOnce(const State& state, const State& linearize_point,
                           const std::vector<PathPlanner::PoseStamped>& track_input, ControlOutput* out,
                           std::vector<State>* pred_out)
{
  const int refusal = inputRefusal(track_input);
  if (refusal != 0)
  {
    out->error_code = refusal;
    return false;
  }
  // Must come before the add calls, which write into matrices and bounds of this size.
  qp_.initialize(num_variables(), num_constraints());
  addInitialState(state);
  addModelSteps(linearize_point);
  addControlBounds(state);
  addCost(state, track_input);
  const auto* solution = ControllerCommon::solveIfFinite(&qp_, &out->error_code);
  if (solution == nullptr)
  {
    return false;
  }
  out->steer = get_steer_from_beta(model_, solution->x[control_var_idx(0, kBeta)]);
  out->accel = solution->x[control_var_idx(0, kAccel)];
  if (pred_out != nullptr)
  {
    readPrediction(solution->x, pred_out);
  }
  return true;
}

void Controller::addInitialState(const State& state)
{
  // QP order, with v before yaw, unlike the field order of State. Equal lower and upper bounds
  // make each row an equality.
  const double initial[kStateSize] = {state.x, state.y, state.v, state.yaw};
  for (int i = 0; i < kStateSize; ++i)
  {
    qp_.A_.addElement(i, i, 1.0);
    qp_.l_[i] = initial[i];
    qp_.u_[i] = initial[i];
  }
}

// Row of component i at step t: -s_t,i + s_k,i + (further entries) = bound.
void Controller::addModelSteps(const State& linearize_point)
{
  // One linearization point serves the whole horizon, so every step gets the same coefficients.
  const double dt = parameters_.dt;
  const double v_bar = linearize_point.v;
  const double beta_bar = get_beta_from_steer(model_, linearize_point.steer_angle);
  const double theta_bar = linearize_point.yaw + beta_bar;
  const double cos_theta = std::cos(theta_bar);
  const double sin_theta = std::sin(theta_bar);
  const double cos_beta = std::cos(beta_bar);
  const double sin_beta = std::sin(beta_bar);

  for (int t = 1; t < parameters_.pred_horizon; ++t)
  {
    const int k = t - 1;
    for (int i = 0; i < kStateSize; ++i)
    {
      const int row = state_var_idx(t, i);
      qp_.A_.addElement(row, row, -1.0);
      qp_.A_.addElement(row, state_var_idx(k, i), 1.0);
    }
    const int x_row = state_var_idx(t, kX);
    // Expanding dt * v * cos(theta) about v_bar and theta_bar leaves a constant that goes to the
    // right-hand side, which is why theta_bar reappears in the bound.
    qp_.A_.addElement(x_row, state_var_idx(k, kV), dt * cos_theta);
    qp_.A_.addElement(x_row, state_var_idx(k, kYaw), -dt * v_bar * sin_theta);
    qp_.l_[x_row] = qp_.u_[x_row] = -dt * v_bar * sin_theta * theta_bar;

    const int y_row = state_var_idx(t, kY);
    qp_.A_.addElement(y_row, state_var_idx(k, kV), dt * sin_theta);
    qp_.A_.addElement(y_row, state_var_idx(k, kYaw), dt * v_bar * cos_theta);
    qp_.l_[y_row] = qp_.u_[y_row] = dt * v_bar * cos_theta * theta_bar;

    const int v_row = state_var_idx(t, kV);
    qp_.A_.addElement(v_row, control_var_idx(k, kAccel), dt);
    qp_.l_[v_row] = qp_.u_[v_row] = 0.0;

    const int yaw_row = state_var_idx(t, kYaw);
    // Expansion of dt * v * sin(beta) / l_r. At v_bar = 0 the beta entry is zero, so the predicted
    // heading then does not respond to steering.
    qp_.A_.addElement(yaw_row, state_var_idx(k, kV), dt * sin_beta / model_.l_r);
    qp_.A_.addElement(yaw_row, control_var_idx(k, kBeta), dt * v_bar * cos_beta / model_.l_r);
    qp_.l_[yaw_row] = qp_.u_[yaw_row] = dt * v_bar * cos_beta / model_.l_r * beta_bar;
  }
}

// Hard bounds on each move and on its change; the first change is taken
// against the measured steering angle (as a slip angle) and acceleration.
void Controller::addControlBounds(const State& state)
{
  const double max_beta = get_beta_from_steer(model_, constraint_.max_steer);
  const double min_beta = get_beta_from_steer(model_, -constraint_.max_steer);
  // Turns the steering rate into a slip rate by the mean slope over the full steering range, so
  // max_steer must not be 0. With 30 deg, 60 deg/s and 0.01 s: 16.1 / 30 * 60 * 0.01, about 0.32
  // deg per step.
  const double max_delta_beta = (max_beta - get_beta_from_steer(model_, 0.0)) / constraint_.max_steer *
                                constraint_.max_steer_rate * parameters_.dt;
  const double max_delta_accel = constraint_.max_jerk * parameters_.dt;
  const double first_beta = get_beta_from_steer(model_, state.steer_angle);

  for (int j = 0; j < parameters_.control_horizon; ++j)
  {
    const int beta_column = control_var_idx(j, kBeta);
    const int accel_column = control_var_idx(j, kAccel);
    qp_.A_.addElement(beta_column, beta_column, 1.0);
    qp_.l_[beta_column] = min_beta;
    qp_.u_[beta_column] = max_beta;
    qp_.A_.addElement(accel_column, accel_column, 1.0);
    qp_.l_[accel_column] = constraint_.min_accel;
    qp_.u_[accel_column] = constraint_.max_accel;

    const int beta_rate_row = control_derivative_row_idx(j, kBeta);
    const int accel_rate_row = control_derivative_row_idx(j, kAccel);
    qp_.A_.addElement(beta_rate_row, beta_column, 1.0);
    qp_.A_.addElement(accel_rate_row, accel_column, 1.0);
    if (j == 0)
    {
      qp_.l_[beta_rate_row] = first_beta - max_delta_beta;
      qp_.u_[beta_rate_row] = first_beta + max_delta_beta;
      // This range must overlap the move's own bounds: at 0.1 m/s^2 per step and a limit of 2, a
      // starting acceleration of 2.5 would allow only 2.4 to 2.6 and leave no solution.
      qp_.l_[accel_rate_row] = state.accel - max_delta_accel;
      qp_.u_[accel_rate_row] = state.accel + max_delta_accel;
    }
    else
    {
      qp_.A_.addElement(beta_rate_row, control_var_idx(j - 1, kBeta), -1.0);
      qp_.A_.addElement(accel_rate_row, control_var_idx(j - 1, kAccel), -1.0);
      qp_.l_[beta_rate_row] = -max_delta_beta;
      qp_.u_[beta_rate_row] = max_delta_beta;
      qp_.l_[accel_rate_row] = -max_delta_accel;
      qp_.u_[accel_rate_row] = max_delta_accel;
    }
  }
}

// (w/2)*(value - reference)^2 per tracked component, for t = 1 .. N-1; the
// control weights are crossed over (w_accel on beta, w_steer on a).
void Controller::addCost(const State& state, const std::vector<PathPlanner::PoseStamped>& track_input)
{
  // Step 0 gets no cost, since its state is fixed by equality rows.
  for (int t = 1; t < parameters_.pred_horizon; ++t)
  {
    const PathPlanner::PoseStamped& reference = track_input[static_cast<size_t>(t - 1)];
    // The cost squares a plain difference, so the reference heading is expressed near the car's
    // yaw: 3.1 against -3.1 would otherwise count as 6.2 rad instead of about 0.08.
    const double reference_yaw = HeadingWrap::towards(reference.yaw, state.yaw);
    const int x = state_var_idx(t, kX);
    const int y = state_var_idx(t, kY);
    const int yaw = state_var_idx(t, kYaw);
    const int v = state_var_idx(t, kV);
    qp_.P_.addElement(x, x, weights_.w_position);
    qp_.q_[x] = -weights_.w_position * reference.x;
    qp_.P_.addElement(y, y, weights_.w_position);
    qp_.q_[y] = -weights_.w_position * reference.y;
    qp_.P_.addElement(yaw, yaw, weights_.w_angle);
    qp_.q_[yaw] = -weights_.w_angle * reference_yaw;
    qp_.P_.addElement(v, v, weights_.w_velocity);
    qp_.q_[v] = -weights_.w_velocity * reference.v;
  }
  // No linear term here, so the cost pulls each move towards 0.
  for (int j = 0; j < parameters_.control_horizon; ++j)
  {
    const int beta = control_var_idx(j, kBeta);
    const int accel = control_var_idx(j, kAccel);
    qp_.P_.addElement(beta, beta, weights_.w_accel);
    qp_.P_.addElement(accel, accel, weights_.w_steer);
  }
}

void Controller::readPrediction(const double* solution, std::vector<State>* pred_out) const
{
  pred_out->clear();
  pred_out->reserve(static_cast<size_t>(parameters_.pred_horizon));
  for (int t = 0; t < parameters_.pred_horizon; ++t)
  {
    State predicted{};
    predicted.x = solution[state_var_idx(t, kX)];
    predicted.y = solution[state_var_idx(t, kY)];
    predicted.v = solution[state_var_idx(t, kV)];
    predicted.yaw = solution[state_var_idx(t, kYaw)];
    // With 20 moves, this repeats the last one from step 20 on, because the index is clamped.
    predicted.steer_angle = get_steer_from_beta(model_, solution[control_var_idx(t, kBeta)]);
    predicted.accel = solution[control_var_idx(t, kAccel)];
    pred_out->push_back(predicted);
  }
}
}  // namespace MPC
