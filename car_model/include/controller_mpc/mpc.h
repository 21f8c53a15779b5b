#pragma once
// Linear kinematic MPC in world coordinates (position, heading, speed), with
// the slip angle beta of the centre of gravity as steering input:
//   x' = v*cos(yaw + beta), y' = v*sin(yaw + beta), v' = a, yaw' = v*sin(beta)/l_r
//   beta = atan(tan(delta)*l_r/(l_f + l_r))        (get_beta_from_steer)
//   delta = atan(tan(beta)*(l_f + l_r)/l_r)        (get_steer_from_beta)
// Each update linearises once about (yawbar, vbar, betabar), thetabar =
// yawbar + betabar, and discretises with explicit Euler:
//   x_t   = x_k + dt*(cos(thetabar)*v_k - vbar*sin(thetabar)*(yaw_k - thetabar))
//   y_t   = y_k + dt*(sin(thetabar)*v_k + vbar*cos(thetabar)*(yaw_k - thetabar))
//   v_t   = v_k + dt*a_j
//   yaw_t = yaw_k + dt*(sin(betabar)/l_r*v_k + vbar*cos(betabar)/l_r*(beta_j - betabar))
// (k = t-1, j = min(k, Nc-1); beta acts on the position only through the
// heading). The QP minimises, for t = 1..N-1 against reference pose t-1,
//   (w_position*((x_t-x_ref)^2 + (y_t-y_ref)^2) + w_angle*(yaw_t-yaw_ref)^2
//    + w_velocity*(v_t-v_ref)^2)/2 + sum_j (w_accel*beta_j^2 + w_steer*a_j^2)/2
// (the two control weights are crossed over on purpose, see mpc_records.h),
// with yaw_ref unwrapped by at most one turn towards the measured yaw, under
// hard bounds on beta_j, a_j and their changes (the first change taken
// against the measured steering angle and acceleration).
//
// QP layout: n = 4N + 2Nc variables, m = 4N + 4Nc rows (N = 40, Nc = 20: 200 x 240).
//   columns: x, y, v, yaw of step t at 4t..4t+3 (note: v before yaw), then
//            (beta_j, a_j) at 4N+2j, 4N+2j+1
//   rows:    0..3 initial state, 4t..4t+3 model step into t, 4N+2j+i control
//            bound, 4N+2Nc+2j+i control-change bound.
// Every entry is added on every call, zeros included, so that the set of
// matrix positions the solver was set up with never changes.

#include <vector>

#include <controller_mpc/mpc_records.h>
#include <planner_core/pose_stamped.h>
#include <qp_layer/qp_problem.h>

namespace MPC
{
// beta = atan(tan(delta)*l_r/(l_f + l_r)), rad.
double get_beta_from_steer(const Model& model, double steer);
// delta = atan(tan(beta)*(l_f + l_r)/l_r), rad.
double get_steer_from_beta(const Model& model, double beta);

class Controller
{
public:
  // The empty QP problem and all-zero records (horizons 0: update refuses
  // until initialize has been called).
  Controller();

  // Copies the records. Call once, before the first update; the horizons must
  // not change afterwards.
  void initialize(const Parameters& parameters, const Model& model, const HardConstraint& constraint,
                  const CostFunctionWeights& weights);

  // One linearisation and one solve.
  //   state            measured state: initial state of the QP; its steer_angle
  //                    and accel anchor the first change bounds
  //   linearize_point  yaw, v and steer_angle of the linearisation point
  //   track_input      reference poses at dt spacing; point k is the reference of
  //                    state k+1 (x, y, yaw, v read); at least N-1 points
  // A shorter list is refused: out->error_code = ControllerCommon::kErrorInputTooShort,
  // commands and *pred_out untouched; a QP with a non-finite value likewise with
  // kErrorNonFiniteProblem, and horizons below 1 (a controller used before
  // initialize) with kErrorBadHorizon. When the solver gives no solution record (failed
  // setup) the commands and *pred_out stay untouched and error_code holds the
  // solver's non-zero value. Otherwise out->steer = get_steer_from_beta(beta_0),
  // out->accel = a_0 (NaN when no solution was found) and, when pred_out is
  // given, it is cleared and holds N states t = 0..N-1 with x, y, v, yaw from
  // the solution, steer_angle = get_steer_from_beta(beta_{min(t, Nc-1)}) and
  // accel = a_{min(t, Nc-1)} (the moves applied from state t on).
  void update(const State& state, const State& linearize_point,
              const std::vector<PathPlanner::PoseStamped>& track_input, ControlOutput* out,
              std::vector<State>* pred_out);

  // QP index helpers (0-based). i: 0 x, 1 y, 2 v, 3 yaw for states; 0 beta, 1 a for controls.
  int state_var_idx(int t, int i) const;               // 4t + i
  int control_var_idx(int t, int i) const;             // 4N + 2 min(t, Nc-1) + i
  int control_derivative_row_idx(int t, int i) const;  // 4N + 2Nc + 2 min(t, Nc-1) + i
  int num_variables() const;                           // n = 4N + 2Nc
  int num_constraints() const;                         // m = 4N + 4Nc

  QPProblem<double> qp_;
  HardConstraint constraint_;
  CostFunctionWeights weights_;
  Parameters parameters_;
  Model model_;

protected:
  // The work of update; true when a solution was read into *out.
  bool solveOnce(const State& state, const State& linearize_point,
                 const std::vector<PathPlanner::PoseStamped>& track_input, ControlOutput* out,
                 std::vector<State>* pred_out);

  // 0 when update can build its QP from this list, else the refusal code
  // (kErrorBadHorizon, kErrorInputTooShort).
  int inputRefusal(const std::vector<PathPlanner::PoseStamped>& track_input) const;

private:
  void addInitialState(const State& state);
  void addModelSteps(const State& linearize_point);
  void addControlBounds(const State& state);
  void addCost(const State& state, const std::vector<PathPlanner::PoseStamped>& track_input);
  void readPrediction(const double* solution, std::vector<State>* pred_out) const;
};

class IterativeController : public Controller
{
public:
  // One kinematic Euler step with beta = get_beta_from_steer(steer_angle):
  //   x += dt*v*cos(yaw + beta), y += dt*v*sin(yaw + beta),
  //   yaw += dt*v*sin(beta)/l_r, v += dt*accel; steer_angle and accel kept.
  void simulate(const State& state, State* next);

  // Re-linearising control step: at most `iterations` passes, each predicting
  // one step with the latest (steer_angle, accel) guess (starting from the
  // measured ones), linearising there and solving, until
  // |guess steer - answer steer| + |guess accel - answer accel| < threshold.
  // Prints "%d iterations\n" with the passes made. The last pass's results
  // stand in *out and *pred_out; error_code is the last pass's. A pass that
  // solves nothing (refused, or no solution record) leaves the answer and the
  // guess as they were and does not converge, so a not-a-number answer (whose
  // next linearisation point is not finite and is refused) runs all passes and
  // is returned as it came. iterations <= 0: no pass, outputs untouched. A
  // reference list shorter than N-1 points: no pass, error_code =
  // kErrorInputTooShort, the rest untouched; horizons below 1 likewise with
  // kErrorBadHorizon.
  void update(const State& state, const std::vector<PathPlanner::PoseStamped>& track_input, int iterations,
              double threshold, ControlOutput* out, std::vector<State>* pred_out);
};
}  // namespace MPC
