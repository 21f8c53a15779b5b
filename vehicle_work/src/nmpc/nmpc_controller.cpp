/*
 * Builds one quadratic program per call from the vehicle state, a linearisation point and the
 * reference's speeds and curvatures, solves it, and hands back the first steering move. The
 * unknowns are the predicted states, the steering moves and a pair of slacks per state; index
 * functions fix where each sits, and the add functions write rows and costs through them. Options
 * swap the model rows and add cost terms, with steady cornering points computed first and shared
 * by those that need them. Horizons and weights are read anew at each solve, so initialize must
 * come before the first one.
 */
#include <vehicle_work/nmpc.h>

#include <algorithm>

#include <qp_layer/controller_common.h>
#include <vehicle_work/nmpc_discretisation.h>
#include <vehicle_work/nmpc_kinematic_model.h>
#include <vehicle_work/nmpc_model.h>
#include <vehicle_work/nmpc_steady_state.h>

namespace NMPC
{
namespace
{
// The order r, v_y, e_psi, e_y is shared by component(), the QP columns, the Jacobian rows and the
// weights in addCost; a change in one place must be made in all.
constexpr int kStateSize = 4;  // r, v_y, e_psi, e_y
constexpr int kHeadingErrorComponent = 2;
constexpr int kLateralErrorComponent = 3;
constexpr int kHeadingSlack = 0;
constexpr int kLateralSlack = 1;

double component(const State& s, int i)
{
  switch (i)
  {
    case 0:
      return s.r;
    case 1:
      return s.v_y;
    case 2:
      return s.e_psi;
    default:
      return s.e_y;
  }
}
}  // namespace

Controller::Controller() : qp_(), constraint_(), weights_(), parameters_(), model_(), options_() {}

// Kept apart from initialize, which leaves the options as they are; the next solve uses them.
void Controller::setOptions(const Options& options)
{
  options_ = options;
}

// True only when all three choices are the built-in ones. The steady-state references and the
// steering-change cost do not matter here, since they add no model rows.
bool Controller::builtinModelSteps() const
{
  return options_.discretisation == Discretisation::kExplicitEuler &&
         options_.linearisation == Linearisation::kGivenPoint && options_.model == PredictionModel::kDynamic;
}

// Two separate uses: as linearisation points of the model steps, and as targets in the cost and
// the heading bounds.
bool Controller::needsSteadyPoints() const
{
  return options_.linearisation == Linearisation::kSteadyCornering || options_.steady_state_references;
}

void Controller::initialize(const Parameters& parameters, const Model& model, const HardConstraint& constraint,
                            const CostFunctionWeights& weights)
{
  parameters_ = parameters;
  model_ = model;
  constraint_ = constraint;
  weights_ = weights;
}

int Controller::state_var_idx(int t, int i) const
{
  return kStateSize * t + i;
}

// Steps past the control horizon share the last move: with Nc = 5, steps 4, 5, 6 and so on all map
// to column 44, which holds the steering constant there.
int Controller::control_var_idx(int t, int i) const
{
  return kStateSize * parameters_.pred_horizon + std::min(t, parameters_.control_horizon - 1) + i;
}

int Controller::slack_var_idx(int t, int j) const
{
  return kStateSize * parameters_.pred_horizon + parameters_.control_horizon + 2 * t + j;
}

// Rows 4N .. 4N+Nc-1 before these are the steering limits, whose row number equals the move's
// column number. For N = 10 and Nc = 5 the rate rows are 45..49.
int Controller::control_derivative_row_idx(int t, int i) const
{
  return kStateSize * parameters_.pred_horizon + parameters_.control_horizon +
         std::min(t, parameters_.control_horizon - 1) + i;
}

// The last block of rows: 50..69 for N = 10 and Nc = 5, ending at num_constraints() - 1.
int Controller::soft_constraint_row_idx(int t, int j) const
{
  return kStateSize * parameters_.pred_horizon + 2 * parameters_.control_horizon +
         2 * std::min(t, parameters_.pred_horizon - 1) + j;
}

// Four states and two slacks per predicted state, plus one column per move. Must agree with the
// index functions above.
int Controller::num_variables() const
{
  return 6 * parameters_.pred_horizon + parameters_.control_horizon;
}

int Controller::num_constraints() const
{
  return 6 * parameters_.pred_horizon + 2 * parameters_.control_horizon;
}

// Returns 0 when the input can be used. The horizons are checked first because the required length
// is computed from them; a horizon of 1 has no model step and so reads no reference entry.
int Controller::inputRefusal(const std::vector<PathPlanner::PoseStamped>& track_input,
                             const std::vector<double>& curvature) const
{
  if (!ControllerCommon::horizonsValid(parameters_.pred_horizon, parameters_.control_horizon))
  {
    return ControllerCommon::kErrorBadHorizon;
  }
  if (parameters_.pred_horizon < 2)
  {
    return 0;
  }
  // Entries 0 .. N-2 feed the model steps; entry 1 feeds fbar.
  const size_t needed = static_cast<size_t>(std::max(2, parameters_.pred_horizon - 1));
  // For N = 10 nine entries are needed; for N = 2 the single step reads entry 0, but two are still
  // needed.
  const bool long_enough = track_input.size() >= needed && curvature.size() >= needed;
  return long_enough ? 0 : ControllerCommon::kErrorInputTooShort;
}

// Drops the success flag, so a caller of this form has to look at out->error_code.
void Controller::update(const State& state, const State& linearize_point,
                        const std::vector<PathPlanner::PoseStamped>& track_input, const std::vector<double>& curvature,
                        ControlOutput* out, std::vector<State>* pred_out)
{
  solveOnce(state, linearize_point, track_input, curvature, out, pred_out);
}

// Returns true only when a steering answer was written. On a refusal or a failed solve, out->steer
// and *pred_out keep what the caller had in them.
bool Controller::solveOnce(const State& state, const State& linearize_point,
                           const std::vector<PathPlanner::PoseStamped>& track_input,
                           const std::vector<double>& curvature, ControlOutput* out, std::vector<State>* pred_out)
{
  const int refusal = inputRefusal(track_input, curvature);
  if (refusal != 0)
  {
    out->error_code = refusal;
    return false;
  }
  qp_.initialize(num_variables(), num_constraints());
  // Must precede the model steps, the steady-state references and the error bounds, which all read
  // steady_points_.
  computeSteadyPoints(track_input, curvature);
  addInitialState(state);
  if (builtinModelSteps())
    addModelSteps(linearize_point, track_input, curvature);
  else
    addOptionModelSteps(linearize_point, track_input, curvature);
  addCost();
  // Has to run before addSteerChangeCost: this one assigns entries of q_, while the other
  // subtracts from one of them, and in reverse order the previous-steering term would be
  // overwritten.
  addSteadyStateReferences();
  addSteerChangeCost(state);
  addSoftErrorBounds();
  addSteeringBounds(state);
  const auto* solution = ControllerCommon::solveIfFinite(&qp_, &out->error_code);
  if (solution == nullptr)
  {
    return false;
  }
  // Only the first move is handed out; the later ones shape the prediction.
  out->steer = solution->x[control_var_idx(0, 0)];
  if (pred_out != nullptr)
  {
    readPrediction(solution->x, state, track_input, pred_out);
  }
  return true;
}

void Controller::addInitialState(const State& state)
{
  for (int i = 0; i < kStateSize; ++i)
  {
    // Equal lower and upper bounds turn the row into an equality, pinning state 0 to the given
    // state.
    qp_.A_.addElement(i, i, 1.0);
    qp_.l_[i] = component(state, i);
    qp_.u_[i] = component(state, i);
  }
}

// x_t = x_k + dt*(fbar + A_k*(x_k - xbar) + B_k*(delta_j - dbar)), written as
// -x_t + (I + dt*A_k)*x_k + dt*B_k*delta_j = -dt*(fbar - A_k*xbar - B_k*dbar).
void Controller::addModelSteps(const State& linearize_point, const std::vector<PathPlanner::PoseStamped>& track_input,
                               const std::vector<double>& curvature)
{
  const int N = parameters_.pred_horizon;
  if (N < 2)
  {
    return;
  }
  const double dt = parameters_.dt;
  // fbar uses reference point 1 for every step.
  const ModelVector f_bar = evaluateModel(model_, linearize_point, track_input[1].v, curvature[1]);
  for (int t = 1; t < N; ++t)
  {
    const int k = t - 1;
    // The linearisation point stays the same for all steps, but speed and curvature come from
    // reference point k, so the matrices differ from step to step.
    const ModelJacobians jac = evaluateJacobians(model_, linearize_point, track_input[k].v, curvature[k]);
    const int steer_column = control_var_idx(k, 0);
    for (int i = 0; i < kStateSize; ++i)
    {
      const int row = state_var_idx(t, i);
      qp_.A_.addElement(row, row, -1.0);
      double linear_part = 0.0;
      for (int c = 0; c < kStateSize; ++c)
      {
        const double identity = (c == i) ? 1.0 : 0.0;
        qp_.A_.addElement(row, state_var_idx(k, c), identity + dt * jac.A[i][c]);
        linear_part += jac.A[i][c] * component(linearize_point, c);
      }
      qp_.A_.addElement(row, steer_column, dt * jac.B[i]);
      // The part of the linearised model that depends on no unknown, moved to the right-hand side.
      // The previous state's identity term is already in the matrix entry above, so it is absent
      // here.
      const double bound = -dt * (f_bar[i] - linear_part - jac.B[i] * linearize_point.steer_angle);
      qp_.l_[row] = bound;
      qp_.u_[row] = bound;
    }
  }
}

void Controller::computeSteadyPoints(const std::vector<PathPlanner::PoseStamped>& track_input,
                                     const std::vector<double>& curvature)
{
  // Cleared before the early return, so that points from an earlier solve cannot be used after the
  // options or the horizon change.
  steady_points_.clear();
  if (!needsSteadyPoints() || parameters_.pred_horizon < 2)
    return;
  // Gives N-1 points, one per model step, which is why steadyPointOfState repeats the last: for N
  // = 10, state 9 takes point 8.
  for (int k = 0; k + 1 < parameters_.pred_horizon; ++k)
    steady_points_.push_back(steadyCornering(model_, options_.model, track_input[k].v, curvature[k]));
}

// State t lies t steps ahead, where reference point t is; the last state has
// no point of its own and takes the last one. Zero without steady points.
State Controller::steadyPointOfState(int t) const
{
  if (steady_points_.empty())
    return State{};
  return steady_points_[static_cast<size_t>(std::min(t, static_cast<int>(steady_points_.size()) - 1))];
}

// This and modelJacobians must choose the same model, since the affine remainder combines the
// value of one with the derivatives of the other.
ModelVector Controller::modelValue(const State& point, double v, double kappa) const
{
  if (options_.model == PredictionModel::kKinematic)
    return evaluateKinematicModel(model_, point, v, kappa, options_.kinematic_lag);
  return evaluateModel(model_, point, v, kappa);
}

ModelJacobians Controller::modelJacobians(const State& point, double v, double kappa) const
{
  if (options_.model == PredictionModel::kKinematic)
    return evaluateKinematicJacobians(model_, point, v, kappa, options_.kinematic_lag);
  return evaluateJacobians(model_, point, v, kappa);
}

// The same rows as addModelSteps, from the discrete affine map of each step:
// -x_t + Ad*x_k + Bd*delta_j = -cd.
void Controller::addOptionModelSteps(const State& linearize_point,
                                     const std::vector<PathPlanner::PoseStamped>& track_input,
                                     const std::vector<double>& curvature)
{
  const int N = parameters_.pred_horizon;
  if (N < 2)
    return;
  const bool steady = options_.linearisation == Linearisation::kSteadyCornering;
  const ModelVector f_bar_given = modelValue(linearize_point, track_input[1].v, curvature[1]);
  for (int t = 1; t < N; ++t)
  {
    const int k = t - 1;
    const double v = track_input[k].v;
    const State& point = steady ? steady_points_[static_cast<size_t>(k)] : linearize_point;
    const ModelJacobians jac = modelJacobians(point, v, curvature[k]);
    // With steady cornering the model value is taken at the step's own point, speed and curvature,
    // matching its Jacobians; otherwise each step shares the value computed at reference point 1,
    // as in addModelSteps.
    const ModelVector f_bar = steady ? modelValue(point, v, curvature[k]) : f_bar_given;
    ModelVector c{};
    for (int i = 0; i < kStateSize; ++i)
    {
      double linear_part = 0.0;
      for (int col = 0; col < kStateSize; ++col)
        linear_part += jac.A[i][col] * component(point, col);
      // The constant of the continuous model f = A*x + B*delta + c around the point. The
      // discretisation then turns A, B and c into the step's Ad, Bd and cd.
      c[i] = f_bar[i] - linear_part - jac.B[i] * point.steer_angle;
    }
    addDiscreteStep(t, discretise(options_.discretisation, jac, c, parameters_.dt));
  }
}

// Writes the four equality rows that tie state t to state t-1 and the move held over that step.
void Controller::addDiscreteStep(int t, const DiscreteStep& step)
{
  const int k = t - 1;
  const int steer_column = control_var_idx(k, 0);
  for (int i = 0; i < kStateSize; ++i)
  {
    const int row = state_var_idx(t, i);
    qp_.A_.addElement(row, row, -1.0);
    for (int col = 0; col < kStateSize; ++col)
      qp_.A_.addElement(row, state_var_idx(k, col), step.Ad[i][col]);
    qp_.A_.addElement(row, steer_column, step.Bd[i]);
    qp_.l_[row] = -step.cd[i];
    qp_.u_[row] = -step.cd[i];
  }
}

// (w/2)*(z - z_ss)^2 = (w/2)*z^2 - w*z_ss*z + const: the linear cost -w*z_ss
// beside the weights of addCost, for r, v_y, e_psi and every move.
void Controller::addSteadyStateReferences()
{
  if (!options_.steady_state_references)
    return;
  for (int t = 0; t < parameters_.pred_horizon; ++t)
  {
    const State ss = steadyPointOfState(t);
    qp_.q_[state_var_idx(t, 0)] = -weights_.w_yaw_rate * ss.r;
    qp_.q_[state_var_idx(t, 1)] = -weights_.w_lateral_velocity * ss.v_y;
    qp_.q_[state_var_idx(t, kHeadingErrorComponent)] = -weights_.w_heading_error * ss.e_psi;
  }
  // For example, with w_steer = 5000 and a steady steering angle of 0.1 rad, q is -500, and
  // 2500*d^2 - 500*d is least at d = 0.1. Without this the weight pulls the steering towards 0
  // even in a bend.
  for (int j = 0; j < parameters_.control_horizon; ++j)
    qp_.q_[control_var_idx(j, 0)] = -weights_.w_steer * steadyPointOfState(j).steer_angle;
}

// (w/2)*(delta_0 - previous)^2 + sum_j (w/2)*(delta_j - delta_{j-1})^2, the
// previous move being the state's steer_angle. Upper triangle of P only.
void Controller::addSteerChangeCost(const State& state)
{
  if (!options_.steer_change_cost)
    return;
  const double w = options_.w_steer_change;
  const int first = control_var_idx(0, 0);
  qp_.P_.addElement(first, first, w);
  qp_.q_[first] -= w * state.steer_angle;
  // Each move but the last appears in two differences, so its diagonal gains 2w and the last gains
  // w. These come on top of w_steer from addCost, so repeated entries at one position have to add
  // up.
  for (int j = 1; j < parameters_.control_horizon; ++j)
  {
    const int column = control_var_idx(j, 0);
    const int before = control_var_idx(j - 1, 0);
    qp_.P_.addElement(column, column, w);
    qp_.P_.addElement(before, before, w);
    qp_.P_.addElement(before, column, -w);
  }
}

// Every state has the same weights, with no extra weight on the last. State 0 is pinned by its
// equality rows, so its share of the cost is constant.
void Controller::addCost()
{
  const int N = parameters_.pred_horizon;
  const double state_weights[kStateSize] = {weights_.w_yaw_rate, weights_.w_lateral_velocity, weights_.w_heading_error,
                                            weights_.w_lateral_error};
  for (int t = 0; t < N; ++t)
  {
    for (int i = 0; i < kStateSize; ++i)
    {
      const int column = state_var_idx(t, i);
      qp_.P_.addElement(column, column, state_weights[i]);
    }
    const int heading_slack = slack_var_idx(t, kHeadingSlack);
    const int lateral_slack = slack_var_idx(t, kLateralSlack);
    qp_.P_.addElement(heading_slack, heading_slack, weights_.w_heading_slack);
    qp_.P_.addElement(lateral_slack, lateral_slack, weights_.w_lateral_slack);
  }
  // Each move is charged once, however many steps hold it, and for its size rather than its
  // change.
  for (int j = 0; j < parameters_.control_horizon; ++j)
  {
    const int column = control_var_idx(j, 0);
    qp_.P_.addElement(column, column, weights_.w_steer);
  }
}

// |e_psi,t + s0_t| <= max_heading_error, |e_y,t + s1_t| <= max_lateral_error.
void Controller::addSoftErrorBounds()
{
  for (int t = 0; t < parameters_.pred_horizon; ++t)
  {
    const int heading_row = soft_constraint_row_idx(t, kHeadingSlack);
    qp_.A_.addElement(heading_row, state_var_idx(t, kHeadingErrorComponent), 1.0);
    qp_.A_.addElement(heading_row, slack_var_idx(t, kHeadingSlack), 1.0);
    // The heading band moves with its target, so that the heading error of steady cornering costs
    // no slack; the lateral band stays centred on the track.
    const double heading_centre = options_.steady_state_references ? steadyPointOfState(t).e_psi : 0.0;
    qp_.l_[heading_row] = heading_centre - constraint_.max_heading_error;
    qp_.u_[heading_row] = heading_centre + constraint_.max_heading_error;

    const int lateral_row = soft_constraint_row_idx(t, kLateralSlack);
    qp_.A_.addElement(lateral_row, state_var_idx(t, kLateralErrorComponent), 1.0);
    qp_.A_.addElement(lateral_row, slack_var_idx(t, kLateralSlack), 1.0);
    qp_.l_[lateral_row] = -constraint_.max_lateral_error;
    qp_.u_[lateral_row] = constraint_.max_lateral_error;
  }
}

// |delta_j| <= max_steer; |delta_0 - measured steer| <= rho; |delta_j - delta_{j-1}| <= rho.
void Controller::addSteeringBounds(const State& state)
{
  // The change allowed over one prediction step of dt, not over one control tick.
  const double rho = constraint_.max_steer_rate * parameters_.dt;
  for (int j = 0; j < parameters_.control_horizon; ++j)
  {
    const int column = control_var_idx(j, 0);
    qp_.A_.addElement(column, column, 1.0);
    qp_.l_[column] = -constraint_.max_steer;
    qp_.u_[column] = constraint_.max_steer;

    const int rate_row = control_derivative_row_idx(j, 0);
    qp_.A_.addElement(rate_row, column, 1.0);
    if (j == 0)
    {
      // Anchored at the incoming steering angle, with no slack. At 0.5 rad with rho = 0.1745 the
      // window is [0.3255, 0.6745], which max_steer = 0.6109 cuts at the top. An angle beyond
      // max_steer + rho would leave no allowed first move.
      qp_.l_[rate_row] = state.steer_angle - rho;
      qp_.u_[rate_row] = state.steer_angle + rho;
    }
    else
    {
      qp_.A_.addElement(rate_row, control_var_idx(j - 1, 0), -1.0);
      qp_.l_[rate_row] = -rho;
      qp_.u_[rate_row] = rho;
    }
  }
}

// Unpacks the solution into N states, replacing what pred_out held.
void Controller::readPrediction(const double* solution, const State& state,
                                const std::vector<PathPlanner::PoseStamped>& track_input,
                                std::vector<State>* pred_out) const
{
  const int N = parameters_.pred_horizon;
  pred_out->clear();
  pred_out->reserve(static_cast<size_t>(N));
  for (int t = 0; t < N; ++t)
  {
    State predicted{};
    predicted.r = solution[state_var_idx(t, 0)];
    predicted.v_y = solution[state_var_idx(t, 1)];
    predicted.e_psi = solution[state_var_idx(t, 2)];
    predicted.e_y = solution[state_var_idx(t, 3)];
    // Speed is not an unknown of the QP, so it is filled in from the reference; the last state
    // reuses entry N-2, the last one the length check covers. With N = 1 the input may be empty,
    // hence the state's own speed.
    predicted.v_x = (N < 2) ? state.v_x : track_input[static_cast<size_t>(std::min(t, N - 2))].v;
    // States beyond the control horizon report the held last move: for Nc = 5, states 4..9 all
    // show move 4.
    predicted.steer_angle = solution[control_var_idx(t, 0)];
    pred_out->push_back(predicted);
  }
}
}  // namespace NMPC
