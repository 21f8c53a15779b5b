// The simulator MPC table, number by number: a changed default must fail
// here, not only somewhere in a closed loop.
#include <cmath>

#include <controller_mpc/mpc_configuration.h>
#include <gtest/gtest.h>

namespace
{
TEST(MpcConfiguration, SimulatorTableHoldsTheBuiltInNumbers)
{
  const MPC::Configuration c = MPC::simulatorConfiguration();
  EXPECT_EQ(c.parameters.pred_horizon, 40);
  EXPECT_EQ(c.parameters.control_horizon, 20);
  EXPECT_EQ(c.parameters.dt, 0.01);
  EXPECT_EQ(c.model.l_f, 0.125);
  EXPECT_EQ(c.model.l_r, 0.125);
  EXPECT_EQ(c.constraint.max_steer, M_PI / 6.0);
  EXPECT_EQ(c.constraint.max_accel, 2.0);
  EXPECT_EQ(c.constraint.min_accel, -2.0);
  EXPECT_EQ(c.constraint.max_steer_rate, M_PI / 3.0);
  EXPECT_EQ(c.constraint.max_jerk, 10.0);
  EXPECT_EQ(c.weights.w_position, 1.0);
  EXPECT_EQ(c.weights.w_angle, 0.1);
  EXPECT_EQ(c.weights.w_velocity, 0.025);
  EXPECT_EQ(c.weights.w_steer, 0.01);
  EXPECT_EQ(c.weights.w_accel, 0.01);
}
}  // namespace
