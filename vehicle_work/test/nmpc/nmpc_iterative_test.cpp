#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <qp_layer/controller_common.h>

#include <qp_layer_testing/pass_count.h>

#include "nmpc_test_support.h"

namespace
{
using NmpcTest::plannerReference;

class NmpcIterative : public ::testing::Test
{
protected:
  void SetUp() override { NmpcTest::configure(&controller_, 10, 5); }

  // Runs update with the on-vehicle threshold and returns the printed pass count.
  int run(const NMPC::State& state, const NmpcTest::Reference& ref, int iterations)
  {
    ::testing::internal::CaptureStdout();
    controller_.update(state, ref.poses, iterations, 0.01, ref.curvature, &out_, &predicted_);
    std::fflush(stdout);
    return qp_layer_testing::printedPassCount(::testing::internal::GetCapturedStdout());
  }

  NMPC::IterativeController controller_;
  NMPC::ControlOutput out_ = NmpcTest::untouchedOutput();
  std::vector<NMPC::State> predicted_ = NmpcTest::untouchedPrediction();
};

TEST_F(NmpcIterative, SimulateOneEulerStep)
{
  const NMPC::State zero_on_straight{0.0, 0.0, 0.0, 0.0, 2.0, 0.0};
  NMPC::State next{};
  controller_.simulate(zero_on_straight, {0.0}, &next);
  EXPECT_EQ(next.r, 0.0);
  EXPECT_EQ(next.v_y, 0.0);
  EXPECT_EQ(next.e_psi, 0.0);
  EXPECT_EQ(next.e_y, 0.0);
  EXPECT_EQ(next.steer_angle, 0.0);

  // Only curvature[0] is used; the state's own speed and steering drive the step.
  const NMPC::State moving{0.1, 0.05, 0.02, 0.1, 2.0, 0.1};
  controller_.simulate(moving, {0.2, 5.0}, &next);
  EXPECT_NEAR(next.r, 1.631293124786, 1e-9);
  EXPECT_NEAR(next.v_y, 0.141911577434, 1e-9);
  EXPECT_NEAR(next.e_psi, -0.010787756735, 1e-9);
  EXPECT_NEAR(next.e_y, 0.109, 1e-12);
  EXPECT_EQ(next.steer_angle, 0.1);
  EXPECT_EQ(next.v_x, 2.0);

  controller_.simulate(moving, {}, &next);
  EXPECT_TRUE(std::isnan(next.r) && std::isnan(next.v_y) && std::isnan(next.e_psi) && std::isnan(next.e_y));
}

// N = 1 reads no list in the base controller, but the prediction needs curvature[0].
TEST_F(NmpcIterative, SingleStepWithoutCurvatureMakesNoPass)
{
  NMPC::IterativeController single;
  NmpcTest::configure(&single, 1, 1);
  ::testing::internal::CaptureStdout();
  single.update(NMPC::State{}, {}, 6, 0.01, {}, &out_, &predicted_);
  std::fflush(stdout);
  EXPECT_EQ(qp_layer_testing::printedPassCount(::testing::internal::GetCapturedStdout()), 0);
  NmpcTest::expectUntouched(out_, predicted_);
}

// At standstill the one-step prediction divides by v_x = 0: every pass's
// linearisation point is not finite, nothing reaches the solver.
TEST_F(NmpcIterative, StandstillIsRefusedWithOutputsUntouched)
{
  NMPC::State standing{};
  standing.e_y = 0.02;
  standing.v_x = 0.0;
  EXPECT_EQ(run(standing, plannerReference(9, 0.0, 0.1), 6), 6);
  EXPECT_EQ(out_.error_code, ControllerCommon::kErrorNonFiniteProblem);
  NmpcTest::expectUntouched(out_, predicted_);
  EXPECT_EQ(controller_.qp_.osqp_workspace_, nullptr);

  // The next moving tick sets the solver up and answers.
  NMPC::State moving = standing;
  moving.v_x = 4.0;
  run(moving, plannerReference(9, 0.0, 0.1), 6);
  EXPECT_EQ(out_.error_code, 0);
  EXPECT_TRUE(std::isfinite(out_.steer));
}

// At a constant reference speed of 0.6 m/s many solves end without a
// solution (NaN). Such an answer never converges: all passes run (the later
// ones from a not-a-number guess, refused before the solver) and the NaN
// comes back as the answer.
TEST_F(NmpcIterative, NaNAnswerRunsAllPasses)
{
  const NmpcTest::Reference slow = NmpcTest::constantCurvatureReference(9, 0.27, 0.1, 0.6);
  int nan_answers = 0;
  for (double r : {0.0, 0.5, 1.0})
  {
    for (double v_y : {-0.2, 0.0, 0.3})
    {
      for (double steer : {0.0, 0.1, -0.1})
      {
        SCOPED_TRACE(::testing::Message() << "r " << r << " v_y " << v_y << " steer " << steer);
        NMPC::IterativeController controller;
        NmpcTest::configure(&controller, 10, 5);
        const NMPC::State state{r, v_y, 0.02, 0.0, 0.6, steer};
        out_ = NmpcTest::untouchedOutput();
        ::testing::internal::CaptureStdout();
        controller.update(state, slow.poses, 6, 0.01, slow.curvature, &out_, &predicted_);
        std::fflush(stdout);
        const int passes = qp_layer_testing::printedPassCount(::testing::internal::GetCapturedStdout());
        EXPECT_NE(out_.steer, NmpcTest::kUntouchedSteer);
        if (std::isnan(out_.steer))
        {
          ++nan_answers;
          EXPECT_EQ(passes, 6);
          EXPECT_EQ(predicted_.size(), 10u);
        }
        else
        {
          EXPECT_LE(std::fabs(out_.steer), 0.6108652381980153 + 2e-3);
        }
      }
    }
  }
  EXPECT_GT(nan_answers, 0);
}
}  // namespace
