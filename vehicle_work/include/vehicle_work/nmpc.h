#pragma once
// Nonlinear model-predictive steering controller in path-error coordinates.
//
// Model (continuous time), x = (r, v_y, e_psi, e_y), input delta, known speed
// v and path curvature kappa (see nmpc_model.h for f and its Jacobians):
//   r'     = (l_f*F_f(alpha_f)*cos(delta) - l_r*F_r(alpha_r)) / I_z
//   v_y'   = (F_f(alpha_f)*cos(delta) + F_r(alpha_r)) / m - v*r
//   e_psi' = r - kappa*(v*cos(e_psi) - v_y*sin(e_psi)) / (1 - kappa*e_y)
//   e_y'   = v_y + v*e_psi
// Each update linearises f once about a linearisation point (xbar, dbar) and
// discretises with explicit Euler over N steps:
//   x_t = x_k + dt*(fbar + A_k*(x_k - xbar) + B_k*(delta_j - dbar)),
//   k = t-1, j = min(k, Nc-1),
// with A_k, B_k at the speed v_k and curvature kappa_k of reference point k and
// fbar at those of reference point 1 (for every step). The QP minimises
//   sum_t (w_yaw_rate*r_t^2 + w_lateral_velocity*v_y,t^2 + w_heading_error*e_psi,t^2
//          + w_lateral_error*e_y,t^2 + w_heading_slack*s0_t^2 + w_lateral_slack*s1_t^2)/2
//   + sum_j w_steer*delta_j^2/2
// subject to x_0 = measured state, the model steps, |delta_j| <= max_steer,
// |delta_0 - measured steer| <= rho, |delta_j - delta_{j-1}| <= rho (rho = dt*max_steer_rate),
// |e_psi,t + s0_t| <= max_heading_error, |e_y,t + s1_t| <= max_lateral_error.
//
// QP layout: n = 6N + Nc variables, m = 6N + 2Nc rows (N = 10, Nc = 5: 65 x 70).
//   columns: x_t at 4t..4t+3, delta_j at 4N+j, slacks of step t at 4N+Nc+2t, +1
//   rows:    0..3 initial state, 4t..4t+3 model step into t, 4N+j steering
//            bound, 4N+Nc+j steering-rate bound, 4N+2Nc+2t(+1) soft bounds.
// Every entry is added on every call, zeros included: the solver is set up on
// the first call and afterwards only receives new values for the same set of
// positions, which therefore must never change.

#include <vector>

#include <planner_core/pose_stamped.h>
#include <qp_layer/qp_problem.h>
#include <vehicle_work/nmpc_discretisation.h>
#include <vehicle_work/nmpc_options.h>
#include <vehicle_work/nmpc_records.h>

namespace NMPC
{
class Controller
{
public:
  Controller();

  // Copies the four records. Call once, before the first update; the
  // horizons must not change afterwards.
  void initialize(const Parameters& parameters, const Model& model, const HardConstraint& constraint,
                  const CostFunctionWeights& weights);

  // Options beyond the built-in rules (nmpc_options.h); all off unless set.
  // Call before the first update: options that change the QP's pattern
  // (steer_change_cost) must not change afterwards; the others and every
  // weight may change between updates.
  void setOptions(const Options& options);

  // One linearisation and one solve.
  //   state            measured state: initial state of the QP; its steer_angle anchors
  //                    the first steering-rate bound (v_x is not read)
  //   linearize_point  r, v_y, e_psi, e_y and steer_angle of the linearisation point
  //   track_input      reference trajectory at dt spacing; only v is read
  //   curvature        path curvature at the same points, 1/m
  // For N >= 2 both lists must hold at least max(2, N-1) entries (entries
  // 0..N-2 and 1 are read); for N = 1 neither is read. A shorter list is
  // refused: out->error_code = ControllerCommon::kErrorInputTooShort, out->steer
  // and *pred_out untouched. A QP with a non-finite value is refused the same
  // way with kErrorNonFiniteProblem, and horizons below 1 (a controller used
  // before initialize) with kErrorBadHorizon. When the solver gives no solution record
  // (failed setup) out->steer and *pred_out stay untouched and error_code
  // holds the solver's non-zero value. Otherwise out->steer = delta_0 (NaN when
  // the solver found no solution) and, when pred_out is given, it is cleared and
  // holds N states t = 0..N-1: r, v_y, e_psi, e_y from the solution;
  // steer_angle = delta_{min(t, Nc-1)}, the move applied from state t on;
  // v_x = the speed the model used from state t on, track_input[min(t, N-2)].v
  // (the measured v_x when N = 1).
  void update(const State& state, const State& linearize_point,
              const std::vector<PathPlanner::PoseStamped>& track_input, const std::vector<double>& curvature,
              ControlOutput* out, std::vector<State>* pred_out);

  // QP index helpers (0-based). i: 0 r, 1 v_y, 2 e_psi, 3 e_y; j: 0 heading, 1 lateral.
  int state_var_idx(int t, int i) const;               // 4t + i
  int control_var_idx(int t, int i) const;             // 4N + min(t, Nc-1)  (i = 0)
  int slack_var_idx(int t, int j) const;               // 4N + Nc + 2t + j
  int control_derivative_row_idx(int t, int i) const;  // 4N + Nc + min(t, Nc-1)  (i = 0)
  int soft_constraint_row_idx(int t, int j) const;     // 4N + 2Nc + 2 min(t, N-1) + j
  int num_variables() const;                           // n = 6N + Nc
  int num_constraints() const;                         // m = 6N + 2Nc

  QPProblem<double> qp_;
  HardConstraint constraint_;
  CostFunctionWeights weights_;
  Parameters parameters_;
  Model model_;
  Options options_;

protected:
  // The work of update; true when a solution was read into *out.
  bool solveOnce(const State& state, const State& linearize_point,
                 const std::vector<PathPlanner::PoseStamped>& track_input, const std::vector<double>& curvature,
                 ControlOutput* out, std::vector<State>* pred_out);

  // 0 when update can build its QP from these lists, else the refusal code
  // (kErrorBadHorizon, kErrorInputTooShort).
  int inputRefusal(const std::vector<PathPlanner::PoseStamped>& track_input,
                   const std::vector<double>& curvature) const;

private:
  bool builtinModelSteps() const;
  bool needsSteadyPoints() const;
  void computeSteadyPoints(const std::vector<PathPlanner::PoseStamped>& track_input,
                           const std::vector<double>& curvature);
  State steadyPointOfState(int t) const;
  ModelVector modelValue(const State& point, double v, double kappa) const;
  ModelJacobians modelJacobians(const State& point, double v, double kappa) const;
  void addOptionModelSteps(const State& linearize_point, const std::vector<PathPlanner::PoseStamped>& track_input,
                           const std::vector<double>& curvature);
  void addDiscreteStep(int t, const DiscreteStep& step);
  void addSteadyStateReferences();
  void addSteerChangeCost(const State& state);
  void addInitialState(const State& state);
  void addModelSteps(const State& linearize_point, const std::vector<PathPlanner::PoseStamped>& track_input,
                     const std::vector<double>& curvature);
  void addCost();
  void addSoftErrorBounds();
  void addSteeringBounds(const State& state);
  void readPrediction(const double* solution, const State& state,
                      const std::vector<PathPlanner::PoseStamped>& track_input, std::vector<State>* pred_out) const;

  // Steady cornering point of each model step k (reference point k), when an
  // option needs it; rebuilt by every solve.
  std::vector<State> steady_points_;
};

class IterativeController : public Controller
{
public:
  // One explicit-Euler step of the model from `state`, with its own v_x,
  // steer_angle and the curvature curvature[0]:
  //   next.(r, v_y, e_psi, e_y) = state.(r, v_y, e_psi, e_y) + dt * f(state; v_x, curvature[0])
  //   next.steer_angle = state.steer_angle, next.v_x = state.v_x.
  // With an empty curvature list the four dynamic fields of *next are NaN.
  // At v_x = 0 the slip angles are not finite, and neither is the result.
  void simulate(const State& state, const std::vector<double>& curvature, State* next);

  // Re-linearising control step: at most `iterations` passes, each predicting
  // one step with the latest steering guess (starting from the measured one),
  // linearising there and solving, until the answer moves by less than
  // `threshold` rad. Prints "%d iterations\n" with the passes made. The last
  // pass's results stand in *out and *pred_out; error_code is the last
  // pass's. A pass that solves nothing (refused, or no solution record) leaves
  // the answer and the guess as they were and does not converge, so a
  // not-a-number answer (whose next linearisation point is not finite and is
  // refused) runs all passes and is returned as it came.
  // iterations <= 0: no pass, outputs untouched.
  // Lists shorter than Controller::update reads (or an empty curvature list):
  // no pass, error_code = kErrorInputTooShort, the rest untouched; horizons
  // below 1 likewise with kErrorBadHorizon.
  void update(const State& state, const std::vector<PathPlanner::PoseStamped>& track_input, int iterations,
              double threshold, const std::vector<double>& curvature, ControlOutput* out, std::vector<State>* pred_out);

  // Whether update prints its pass count (on unless switched off: a node's
  // console_lines).
  void setPassCountPrinted(bool printed) { print_pass_count_ = printed; }

private:
  bool print_pass_count_ = true;
  // inputRefusal, and kErrorInputTooShort for an empty curvature list.
  int inputRefusalToIterate(const std::vector<PathPlanner::PoseStamped>& track_input,
                            const std::vector<double>& curvature) const;
};
}  // namespace NMPC
