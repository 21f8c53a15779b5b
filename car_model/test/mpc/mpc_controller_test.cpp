#include <gtest/gtest.h>

#include <cmath>

#include <qp_layer/controller_common.h>

#include "mpc_test_support.h"

namespace
{
using MpcTest::straightReference;

constexpr double kSolverTolerance = 2e-3;

TEST(MpcSlipAngle, Conversions)
{
  const MPC::Model equal{0.125, 0.125};
  EXPECT_NEAR(MPC::get_beta_from_steer(equal, 0.3), 0.15345219489184944, 1e-15);  // atan(tan(0.3)/2)
  EXPECT_NEAR(MPC::get_steer_from_beta(equal, 0.1), 0.19803907709180682, 1e-15);  // atan(2 tan(0.1))
  EXPECT_NEAR(MPC::get_beta_from_steer({0.19, 0.13}, 0.3), 0.12501251717247266, 1e-15);
  EXPECT_NEAR(MPC::get_steer_from_beta(equal, MPC::get_beta_from_steer(equal, -0.4)), -0.4, 1e-15);
}

// With Nc = 1 every model step uses the single (beta, a) pair, and each
// control has one change row, taken against the measured values.
TEST(MpcQpLayout, SingleControlPairServesEveryStep)
{
  const int N = 5;
  MPC::Controller controller;
  MpcTest::configure(&controller, N, 1);
  const MPC::State state{0.0, 0.0, 0.0, 1.0, 0.1, 0.5};
  MPC::ControlOutput out{};
  controller.update(state, state, straightReference(N - 1, 0.0, 0.0, 0.0, 1.0), &out, nullptr);
  int control_entries = 0;
  for (const auto& e : controller.qp_.A_.elements_)
  {
    if (e.r >= 4 && e.r < 4 * N && e.c >= 4 * N)
    {
      EXPECT_TRUE(e.c == 4 * N || e.c == 4 * N + 1);
      ++control_entries;
    }
  }
  EXPECT_EQ(control_entries, 2 * (N - 1));  // a in the v row, beta in the yaw row
  EXPECT_EQ(controller.qp_.m_, 4 * N + 4);
  const int beta_rate_row = controller.control_derivative_row_idx(0, 0);
  const double beta0 = MPC::get_beta_from_steer(controller.model_, 0.1);
  const double max_delta_beta =
      MPC::get_beta_from_steer(controller.model_, M_PI / 6.0) / (M_PI / 6.0) * (M_PI / 3.0) * 0.01;
  EXPECT_NEAR(controller.qp_.l_[beta_rate_row], beta0 - max_delta_beta, 1e-15);
  EXPECT_NEAR(controller.qp_.u_[beta_rate_row + 1], 0.5 + 10.0 * 0.01, 1e-15);
}

// w_accel weighs the slip-angle moves and w_steer the acceleration moves.
TEST(MpcCost, ControlWeightsAreCrossedAndHeadingsUnwrapped)
{
  MPC::Controller controller;
  MPC::CostFunctionWeights weights = MpcTest::simulatorWeights();
  weights.w_accel = 0.3;
  weights.w_steer = 0.7;
  controller.initialize({5, 2, 0.01}, MpcTest::simulatorModel(), MpcTest::simulatorConstraint(), weights);
  MPC::State state{0.0, 0.0, 3.1, 2.0, 0.0, 0.0};
  std::vector<PathPlanner::PoseStamped> ref = straightReference(4, 0.0, 0.0, 3.1, 2.0);
  for (auto& pose : ref)
  {
    pose.yaw = 3.1 - 2.0 * M_PI;  // the same direction, written on the other side of pi
  }
  MPC::ControlOutput out{};
  controller.update(state, state, ref, &out, nullptr);
  for (int j = 0; j < 2; ++j)
  {
    EXPECT_EQ(MpcTest::diagonalEntry(controller.qp_.P_, controller.control_var_idx(j, 0)), 0.3);
    EXPECT_EQ(MpcTest::diagonalEntry(controller.qp_.P_, controller.control_var_idx(j, 1)), 0.7);
  }
  for (int t = 1; t < 5; ++t)
  {
    const int yaw = controller.state_var_idx(t, 3);
    EXPECT_NEAR(controller.qp_.q_[yaw], -0.1 * 3.1, 1e-12);
    EXPECT_NEAR(controller.qp_.q_[controller.state_var_idx(t, 2)], -0.025 * 2.0, 1e-15);  // v before yaw
  }
  EXPECT_TRUE(std::isnan(MpcTest::diagonalEntry(controller.qp_.P_, controller.state_var_idx(0, 0))));
  // No spin: the car follows the line it is on.
  EXPECT_NEAR(out.steer, 0.0, 1e-2);
}

class MpcSimulator : public ::testing::Test
{
protected:
  void SetUp() override { MpcTest::configure(&controller_); }

  MPC::ControlOutput solve(const MPC::State& state, const std::vector<PathPlanner::PoseStamped>& ref)
  {
    MPC::ControlOutput out{};
    controller_.update(state, state, ref, &out, &predicted_);
    return out;
  }

  MPC::Controller controller_;
  std::vector<MPC::State> predicted_;
};

TEST_F(MpcSimulator, OnTheLineAtTheReferenceSpeedNothingChanges)
{
  const MPC::State state{0.0, 0.0, 0.0, 2.0, 0.0, 0.0};
  const MPC::ControlOutput out = solve(state, straightReference(39, 0.0, 0.0, 0.0, 2.0));
  EXPECT_EQ(out.error_code, 0);
  EXPECT_NEAR(out.steer, 0.0, kSolverTolerance);
  EXPECT_NEAR(out.accel, 0.0, 1e-2);
  ASSERT_EQ(predicted_.size(), 40u);
  EXPECT_NEAR(predicted_[0].x, 0.0, kSolverTolerance);
  EXPECT_NEAR(predicted_[0].v, 2.0, kSolverTolerance);
  EXPECT_NEAR(predicted_[39].x, 39 * 0.01 * 2.0, 1e-2);
}

// The car to the right of a line it runs along turns left, and speeds up
// towards a faster reference; mirrored, it turns right.
TEST_F(MpcSimulator, SteersAndAcceleratesTowardsTheReference)
{
  for (double side : {1.0, -1.0})
  {
    SCOPED_TRACE(side);
    const MPC::State state{0.0, -0.1 * side, 0.0, 1.5, 0.0, 0.0};
    const MPC::ControlOutput out = solve(state, straightReference(39, 0.0, 0.0, 0.0, 2.0));
    EXPECT_EQ(out.error_code, 0);
    EXPECT_GT(side * out.steer, 1e-3);
    EXPECT_GT(out.accel, 0.0);
  }
}

// On a bend of 1 m radius, from on the path or outside it, the car turns with the bend.
TEST_F(MpcSimulator, SteersIntoTheBend)
{
  for (double turn : {1.0, -1.0})
  {
    for (double outside : {0.0, 0.05})
    {
      SCOPED_TRACE(::testing::Message() << "turn " << turn << " outside " << outside);
      const MPC::State state{0.0, -turn * outside, 0.0, 2.0, 0.0, 0.0};
      const MPC::ControlOutput out = solve(state, MpcTest::arcReference(39, 1.0, turn, 2.0));
      EXPECT_EQ(out.error_code, 0);
      EXPECT_GT(turn * out.steer, 1e-3);
    }
  }
}

// A sharp demand meets the change bound: beta_0 within max_delta_beta of the
// slip angle of the measured steering angle, a_0 within max_jerk*dt of accel.
TEST_F(MpcSimulator, FirstMovesStayWithinTheChangeBounds)
{
  const MPC::Model& model = controller_.model_;
  const double max_delta_beta = MPC::get_beta_from_steer(model, M_PI / 6.0) / (M_PI / 6.0) * (M_PI / 3.0) * 0.01;
  const MPC::State state{0.0, -1.0, 0.0, 0.5, -0.2, -1.0};
  const MPC::ControlOutput out = solve(state, straightReference(39, 0.0, 0.0, M_PI / 4.0, 2.0));
  EXPECT_EQ(out.error_code, 0);
  const double beta0 = MPC::get_beta_from_steer(model, out.steer);
  const double beta_measured = MPC::get_beta_from_steer(model, -0.2);
  EXPECT_LE(std::fabs(beta0 - beta_measured), max_delta_beta + kSolverTolerance);
  EXPECT_GT(beta0, beta_measured);
  EXPECT_LE(std::fabs(out.accel - (-1.0)), 0.1 + kSolverTolerance);
  EXPECT_GT(out.accel, -1.0);
}
}  // namespace
