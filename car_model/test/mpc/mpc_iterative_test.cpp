/*
 * Checks how many passes the iterative controller makes when its answer is NaN, and the numbers of
 * a single kinematic step. The fixture configures a controller before each test; run() captures
 * stdout around an update, reads the pass count from the printed text and leaves the answer in the
 * fixture for later checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <qp_layer/controller_common.h>

#include <qp_layer_testing/pass_count.h>

#include "mpc_test_support.h"

namespace
{
using MpcTest::straightReference;

class MpcIterative : public ::testing::Test
{
protected:
  void SetUp() override { MpcTest::configure(&controller_); }

  int run(const MPC::State& state, const std::vector<PathPlanner::PoseStamped>& ref, int iterations)
  {
    ::testing::internal::CaptureStdout();
    controller_.update(state, ref, iterations, 0.01, &out_, &predicted_);
    std::fflush(stdout);
    return qp_layer_testing::printedPassCount(::testing::internal::GetCapturedStdout());
  }

  MPC::IterativeController controller_;
  // Starts at 123, so the NaN checks cannot pass on an output that was never written.
  MPC::ControlOutput out_ = MpcTest::untouchedOutput();
  std::vector<MPC::State> predicted_ = MpcTest::untouchedPrediction();
};

TEST_F(MpcIterative, SimulateOneKinematicStep)
{
  const MPC::State state{1.0, 2.0, 0.5, 2.0, 0.2, 1.5};
  MPC::State next{};
  controller_.simulate(state, &next);
  // The slip angle is b = atan(0.5 tan 0.2) = 0.10101, so x = 1 + 0.02 cos(0.5 + b) and yaw = 0.5
  // + 0.16 sin(b). The old speed 2.0 is used, not the new 2.015.
  EXPECT_NEAR(next.x, 1.016495297272, 1e-11);
  EXPECT_NEAR(next.y, 2.011309516696, 1e-11);
  EXPECT_NEAR(next.yaw, 0.516134142855, 1e-11);
  EXPECT_NEAR(next.v, 2.015, 1e-12);
  EXPECT_EQ(next.steer_angle, 0.2);
  EXPECT_EQ(next.accel, 1.5);
}

// An acceleration of 5 m/s^2 cannot come down to the bound of 2 within one
// jerk-limited move: the QP is infeasible, the answer NaN, and NaN never converges.
TEST_F(MpcIterative, NaNAnswerRunsAllPasses)
{
  const MPC::State state{0.0, 0.0, 0.0, 2.0, 0.0, 5.0};
  EXPECT_EQ(run(state, straightReference(39, 0.0, 0.0, 0.0, 2.0), 3), 3);
  EXPECT_TRUE(std::isnan(out_.steer));
  EXPECT_TRUE(std::isnan(out_.accel));
}
}  // namespace
