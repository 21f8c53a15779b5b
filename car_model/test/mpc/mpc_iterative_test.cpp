#include <gtest/gtest.h>

#include <cmath>

#include <qp_layer/controller_common.h>

#include "mpc_test_support.h"

namespace
{
using MpcTest::straightReference;

class MpcIterative : public ::testing::Test
{
protected:
  void SetUp() override
  {
    MpcTest::configure(&controller_);
  }

  int run(const MPC::State& state, const std::vector<PathPlanner::PoseStamped>& ref, int iterations)
  {
    ::testing::internal::CaptureStdout();
    controller_.update(state, ref, iterations, 0.01, &out_, &predicted_);
    std::fflush(stdout);
    return MpcTest::lastPassCount(::testing::internal::GetCapturedStdout());
  }

  MPC::IterativeController controller_;
  MPC::ControlOutput out_ = MpcTest::untouchedOutput();
  std::vector<MPC::State> predicted_ = MpcTest::untouchedPrediction();
};

TEST_F(MpcIterative, SimulateOneKinematicStep)
{
  const MPC::State state{1.0, 2.0, 0.5, 2.0, 0.2, 1.5};
  MPC::State next{};
  controller_.simulate(state, &next);
  EXPECT_NEAR(next.x, 1.016495297272, 1e-11);
  EXPECT_NEAR(next.y, 2.011309516696, 1e-11);
  EXPECT_NEAR(next.yaw, 0.516134142855, 1e-11);
  EXPECT_NEAR(next.v, 2.015, 1e-12);
  EXPECT_EQ(next.steer_angle, 0.2);
  EXPECT_EQ(next.accel, 1.5);
}

TEST_F(MpcIterative, OnePassWhenTheFirstAnswerIsWithinTheThreshold)
{
  const MPC::State state{0.0, 0.0, 0.0, 2.0, 0.0, 0.0};
  EXPECT_EQ(run(state, straightReference(39, 0.0, 0.0, 0.0, 2.0), 3), 1);
  EXPECT_EQ(out_.error_code, 0);
  EXPECT_EQ(predicted_.size(), 40u);
}

TEST_F(MpcIterative, MovingAnswerMakesFurtherPasses)
{
  const MPC::State state{0.0, -0.3, 0.0, 1.0, 0.0, 0.0};
  const int passes = run(state, straightReference(39, 0.0, 0.0, 0.3, 2.0), 3);
  EXPECT_GE(passes, 2);
  EXPECT_LE(passes, 3);
  EXPECT_GT(out_.steer, 0.0);
}

TEST_F(MpcIterative, NoPassForANonPositiveLimit)
{
  for (int iterations : {0, -1})
  {
    EXPECT_EQ(run(MPC::State{}, straightReference(39, 0.0, 0.0, 0.0, 2.0), iterations), 0);
    EXPECT_EQ(out_.error_code, 777);
    MpcTest::expectUntouched(out_, predicted_);
  }
}

TEST_F(MpcIterative, ShortReferenceMakesNoPass)
{
  EXPECT_EQ(run(MPC::State{}, straightReference(10, 0.0, 0.0, 0.0, 2.0), 3), 0);
  EXPECT_EQ(out_.error_code, ControllerCommon::kErrorInputTooShort);
  MpcTest::expectUntouched(out_, predicted_);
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
