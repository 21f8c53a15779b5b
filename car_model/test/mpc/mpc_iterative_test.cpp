#include <gtest/gtest.h>

#include <cmath>

#include <qp_layer/controller_common.h>

#include <qp_layer_testing/iterative_passes_suite.h>

#include "mpc_test_support.h"

namespace
{
using MpcTest::straightReference;

// The simulator MPC in the pass-loop behaviours both families share.
struct MpcFamily
{
  using Controller = MPC::IterativeController;
  using Output = MPC::ControlOutput;
  using Prediction = std::vector<MPC::State>;
  struct Scenario
  {
    MPC::State state;
    std::vector<PathPlanner::PoseStamped> reference;
  };
  static constexpr int kPassLimit = 3;
  static constexpr std::size_t kPredictedStates = 40;
  static constexpr double kSteerTolerance = 2e-3;  // the solver's

  static constexpr int kN = 40;
  static constexpr int kNc = 20;

  static void configure(Controller* controller, int N, int Nc) { MpcTest::configure(controller, N, Nc); }
  static Scenario onThePath() { return {{0.0, 0.0, 0.0, 2.0, 0.0, 0.0}, straightReference(39, 0.0, 0.0, 0.0, 2.0)}; }
  static Scenario offThePath() { return {{0.0, -0.3, 0.0, 1.0, 0.0, 0.0}, straightReference(39, 0.0, 0.0, 0.3, 2.0)}; }
  static Scenario shortInput() { return {MPC::State{}, straightReference(10, 0.0, 0.0, 0.0, 2.0)}; }
  static void update(Controller& controller, const Scenario& s, int iterations, Output* out, Prediction* predicted)
  {
    controller.update(s.state, s.reference, iterations, 0.01, out, predicted);
  }
  static void updateOnce(Controller& controller, const Scenario& s, Output* out, Prediction* predicted)
  {
    controller.MPC::Controller::update(s.state, s.state, s.reference, out, predicted);
  }
  static Output untouchedOutput() { return MpcTest::untouchedOutput(); }
  static Prediction untouchedPrediction() { return MpcTest::untouchedPrediction(); }
  static void expectUntouched(const Output& out, const Prediction& predicted)
  {
    MpcTest::expectUntouched(out, predicted);
  }
};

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
    return qp_layer_testing::printedPassCount(::testing::internal::GetCapturedStdout());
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

namespace qp_layer_testing
{
INSTANTIATE_TYPED_TEST_SUITE_P(Mpc, IterativePasses, MpcFamily);
}  // namespace qp_layer_testing
