/*
 * Repeats the linear MPC solve, each pass linearized around the state one model step ahead under
 * the previous pass's answer. The guess starts from the measured steering angle and acceleration,
 * and the size of its change is what runPasses gets to judge against the threshold.
 */
#include <controller_mpc/mpc.h>

#include <cmath>
#include <limits>

#include <qp_layer/controller_common.h>

namespace MPC
{
void IterativeController::simulate(const State& state, State* next)
{
  const double dt = parameters_.dt;
  const double beta = get_beta_from_steer(model_, state.steer_angle);
  *next = state;
  // The order x, y, yaw, v is required: callers may pass the same object as state and next, and
  // each line reads only fields that are not yet overwritten.
  next->x = state.x + dt * state.v * std::cos(state.yaw + beta);
  next->y = state.y + dt * state.v * std::sin(state.yaw + beta);
  next->yaw = state.yaw + dt * state.v * std::sin(beta) / model_.l_r;
  next->v = state.v + dt * state.accel;
}

void IterativeController::update(const State& state, const std::vector<PathPlanner::PoseStamped>& track_input,
                                 int iterations, double threshold, ControlOutput* out, std::vector<State>* pred_out)
{
  const int refusal = iterations > 0 ? inputRefusal(track_input) : 0;
  if (refusal != 0)
  {
    out->error_code = refusal;
    ControllerCommon::reportNoPass();
    return;
  }
  State state_with_new_control_input = state;
  ControllerCommon::runPasses(iterations, threshold,
                              [&]() -> double
                              {
                                State linearize_point{};
                                simulate(state_with_new_control_input, &linearize_point);
                                // The measured state, not the guess, goes in here, so the change
                                // limits stay tied to it and more passes cannot widen them.
                                if (!solveOnce(state, linearize_point, track_input, out, pred_out))
                                {
                                  // Refused or no solution record: no answer to compare, the guess stays.
                                  return std::numeric_limits<double>::quiet_NaN();
                                }
                                const double delta_output =
                                    std::fabs(state_with_new_control_input.steer_angle - out->steer) +
                                    std::fabs(state_with_new_control_input.accel - out->accel);
                                state_with_new_control_input.steer_angle = out->steer;
                                state_with_new_control_input.accel = out->accel;
                                return delta_output;
                              });
}
}  // namespace MPC
