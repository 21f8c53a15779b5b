/*
 * Repeats solveOnce, each pass linearising about the state simulated one step ahead with the
 * previous pass's steering. The measured state goes to the solver unchanged; only the guess's
 * steering moves between passes, and its change is what runPasses receives.
 */
#include <vehicle_work/nmpc.h>

#include <cmath>
#include <limits>

#include <qp_layer/controller_common.h>
#include <vehicle_work/nmpc_model.h>

namespace NMPC
{
void IterativeController::simulate(const State& state, const std::vector<double>& curvature, State* next)
{
  *next = state;
  // The four integrated states become NaN, while v_x and steer_angle keep their copied values.
  if (curvature.empty())
  {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    next->r = nan;
    next->v_y = nan;
    next->e_psi = nan;
    next->e_y = nan;
    return;
  }
  const double dt = parameters_.dt;
  // One explicit Euler step: all four rates come from the old state. With v_y = 0, e_psi = 0.1,
  // v_x = 10 and dt = 0.05, e_y grows by 0.05.
  const ModelVector f = evaluateModel(model_, state, state.v_x, curvature[0]);
  next->r = state.r + dt * f[0];
  next->v_y = state.v_y + dt * f[1];
  next->e_psi = state.e_psi + dt * f[2];
  next->e_y = state.e_y + dt * f[3];
}

void IterativeController::update(const State& state, const std::vector<PathPlanner::PoseStamped>& track_input,
                                 int iterations, double threshold, const std::vector<double>& curvature,
                                 ControlOutput* out, std::vector<State>* pred_out)
{
  // With iterations <= 0 the input check is skipped, so no refusal code is written here.
  const int refusal = iterations > 0 ? inputRefusalToIterate(track_input, curvature) : 0;
  if (refusal != 0)
  {
    out->error_code = refusal;
    ControllerCommon::reportNoPass(print_pass_count_);
    return;
  }
  State state_with_new_control_input = state;
  ControllerCommon::runPasses(
      iterations, threshold,
      [&]() -> double
      {
        State linearize_point{};
        simulate(state_with_new_control_input, curvature, &linearize_point);
        if (!solveOnce(state, linearize_point, track_input, curvature, out, pred_out))
        {
          // Refused or no solution record: no answer to compare, the guess stays.
          return std::numeric_limits<double>::quiet_NaN();
        }
        // Must be taken before the guess is overwritten, or the change would read zero. Guess 0.10
        // and answer 0.13 give 0.03, and the next pass simulates from 0.13.
        const double delta_output = std::fabs(state_with_new_control_input.steer_angle - out->steer);
        state_with_new_control_input.steer_angle = out->steer;
        return delta_output;
      },
      print_pass_count_);
}

// simulate reads curvature[0] even where Controller::update reads no list.
int IterativeController::inputRefusalToIterate(const std::vector<PathPlanner::PoseStamped>& track_input,
                                               const std::vector<double>& curvature) const
{
  const int refusal = inputRefusal(track_input, curvature);
  if (refusal == 0 && curvature.empty())
  {
    return ControllerCommon::kErrorInputTooShort;
  }
  return refusal;
}
}  // namespace NMPC
