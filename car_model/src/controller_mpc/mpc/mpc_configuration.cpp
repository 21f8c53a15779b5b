/*
 * Fills the settings of the simulator's controller: horizons, car geometry, hard limits and cost
 * weights.
 */
#include <controller_mpc/mpc_configuration.h>

#include <cmath>

namespace MPC
{
Configuration simulatorConfiguration()
{
  Configuration c{};
  // States 1 to 39 reach 0.39 s ahead; the 20 moves cover the first 0.2 s and the last is held
  // after that.
  c.parameters.pred_horizon = 40;
  c.parameters.control_horizon = 20;
  c.parameters.dt = 0.01;

  c.model.l_f = 0.125;
  c.model.l_r = 0.125;

  c.constraint.max_steer = M_PI / 6.0;  // 30 deg
  c.constraint.max_accel = 2.0;
  c.constraint.min_accel = -2.0;
  c.constraint.max_steer_rate = M_PI / 3.0;  // 60 deg/s
  c.constraint.max_jerk = 10.0;

  c.weights.w_position = 1.0;
  c.weights.w_angle = 0.1;
  c.weights.w_velocity = 0.025;
  c.weights.w_steer = 0.01;
  c.weights.w_accel = 0.01;
  return c;
}
}  // namespace MPC
