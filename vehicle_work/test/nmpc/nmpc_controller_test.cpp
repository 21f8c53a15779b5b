#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <qp_layer/controller_common.h>

#include "nmpc_test_support.h"

namespace
{
using NmpcTest::plannerReference;

// The solver's tolerances are 1e-3 (absolute and relative).
constexpr double kSolverTolerance = 2e-3;

class NmpcOnVehicle : public ::testing::Test
{
protected:
  void SetUp() override { NmpcTest::configure(&controller_, 10, 5); }

  NMPC::ControlOutput solve(const NMPC::State& state, const NmpcTest::Reference& ref)
  {
    NMPC::ControlOutput out{};
    controller_.update(state, state, ref.poses, ref.curvature, &out, &predicted_);
    return out;
  }

  NMPC::Controller controller_;
  std::vector<NMPC::State> predicted_;
};

TEST_F(NmpcOnVehicle, StraightPathWithoutErrorGivesZeroSteering)
{
  const NMPC::ControlOutput out = solve(NMPC::State{}, plannerReference(9, 0.0, 0.1));
  EXPECT_EQ(out.error_code, 0);
  EXPECT_NEAR(out.steer, 0.0, 1e-6);
  ASSERT_EQ(predicted_.size(), 10u);
  for (const NMPC::State& s : predicted_)
  {
    EXPECT_NEAR(s.e_y, 0.0, 1e-6);
    EXPECT_NEAR(s.e_psi, 0.0, 1e-6);
  }
}

// The measured state as the first predicted one: the shared suite. The extra
// fields: the move applied from each state on and the model's speed there.
TEST_F(NmpcOnVehicle, PredictedStatesCarryTheMoveAndTheModelSpeed)
{
  const NMPC::State state{0.3, -0.1, 0.05, 0.04, 4.8, 0.05};
  const NmpcTest::Reference ref = plannerReference(9, 0.27, 0.1);
  const NMPC::ControlOutput out = solve(state, ref);
  EXPECT_EQ(out.error_code, 0);
  ASSERT_EQ(predicted_.size(), 10u);
  EXPECT_EQ(predicted_[0].steer_angle, out.steer);
  EXPECT_EQ(predicted_[9].v_x, ref.poses[8].v);
}

// Positive e_y is left of the path, positive steering turns left.
TEST_F(NmpcOnVehicle, SteersTowardsThePath)
{
  struct Case
  {
    double kappa;
    double e_y;
    double sign;
  };
  const Case cases[] = {
      {0.0, 0.1, -1.0},   {0.0, -0.1, 1.0},     // straight, car left / right of it
      {0.27, 0.0, 1.0},   {-0.27, 0.0, -1.0},   // bends of 3.7 m, car on the path
      {0.27, -0.04, 1.0}, {-0.27, 0.04, -1.0},  // car outside the bend
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "kappa " << c.kappa << " e_y " << c.e_y);
    NMPC::State state{};
    state.e_y = c.e_y;
    const NMPC::ControlOutput out = solve(state, plannerReference(9, c.kappa, 0.1));
    EXPECT_EQ(out.error_code, 0);
    EXPECT_GT(c.sign * out.steer, 1e-3);
  }
}

// The linearisation about a measured 0.1 rad predicts a large left force; the
// answer turns right as far as the rate bound lets it, although max_steer
// (0.61 rad) would allow more. Mirrored likewise.
TEST_F(NmpcOnVehicle, FirstMoveStaysWithinTheRateBoundAroundTheMeasuredAngle)
{
  const double rho = 1.7453292519943295 * 0.1;
  for (double side : {1.0, -1.0})
  {
    SCOPED_TRACE(side);
    NMPC::State state{};
    state.e_y = 0.3 * side;
    state.steer_angle = 0.1 * side;
    const NMPC::ControlOutput out = solve(state, plannerReference(9, 0.0, 0.1));
    EXPECT_EQ(out.error_code, 0);
    EXPECT_LE(std::fabs(out.steer - state.steer_angle), rho + kSolverTolerance);
    EXPECT_NEAR(out.steer, state.steer_angle - side * rho, kSolverTolerance);
  }
}

TEST_F(NmpcOnVehicle, ShortListsAreRefusedAndLeaveTheOutputsAlone)
{
  struct Case
  {
    const char* name;
    int N;
    size_t poses;
    size_t curvatures;
  };
  const Case cases[] = {
      {"eight poses for N = 10", 10, 8, 9},
      {"eight curvatures for N = 10", 10, 9, 8},
      {"N = 2 reads entry 1", 2, 1, 1},
      {"empty curvature list", 2, 2, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    NMPC::Controller controller;
    NmpcTest::configure(&controller, c.N, 1);
    NmpcTest::Reference ref = plannerReference(static_cast<int>(c.poses), 0.0, 0.1);
    ref.curvature.resize(c.curvatures, 0.0);
    NMPC::ControlOutput out = NmpcTest::untouchedOutput();
    std::vector<NMPC::State> predicted = NmpcTest::untouchedPrediction();
    controller.update(NMPC::State{}, NMPC::State{}, ref.poses, ref.curvature, &out, &predicted);
    EXPECT_EQ(out.error_code, ControllerCommon::kErrorInputTooShort);
    NmpcTest::expectUntouched(out, predicted);
  }
}

// A reference speed of 0 (or kappa*e_y = 1) makes the model coefficients
// infinite. Such a QP never reaches the solver: it would refuse it at setup,
// and once set up it would take the values in and warm-start every later
// solve from them.
TEST_F(NmpcOnVehicle, NonFiniteProblemIsRefusedAndLeavesTheSolverSound)
{
  const NMPC::State state{0.0, 0.0, 0.02, 0.03, 4.0, 0.0};
  NmpcTest::Reference standstill = plannerReference(9, 0.27, 0.1);
  for (auto& pose : standstill.poses)
  {
    pose.v = 0.0;
  }
  // kappa*e_y = 1: the car sits at the centre of the bend.
  const NmpcTest::Reference on_path_edge = plannerReference(9, 0.25, 0.1);
  NMPC::State at_centre = state;
  at_centre.e_y = 4.0;

  NMPC::ControlOutput out = NmpcTest::untouchedOutput();
  std::vector<NMPC::State> predicted = NmpcTest::untouchedPrediction();
  controller_.update(state, state, standstill.poses, standstill.curvature, &out, &predicted);
  EXPECT_EQ(out.error_code, ControllerCommon::kErrorNonFiniteProblem);
  NmpcTest::expectUntouched(out, predicted);

  const NmpcTest::Reference normal = plannerReference(9, 0.27, 0.1);
  const NMPC::ControlOutput first = solve(state, normal);
  ASSERT_EQ(first.error_code, 0);
  ASSERT_TRUE(std::isfinite(first.steer));

  out = NmpcTest::untouchedOutput();
  predicted = NmpcTest::untouchedPrediction();
  controller_.update(at_centre, at_centre, on_path_edge.poses, on_path_edge.curvature, &out, &predicted);
  EXPECT_EQ(out.error_code, ControllerCommon::kErrorNonFiniteProblem);
  NmpcTest::expectUntouched(out, predicted);

  const NMPC::ControlOutput again = solve(state, normal);
  EXPECT_EQ(again.error_code, 0);
  EXPECT_NEAR(again.steer, first.steer, kSolverTolerance);
}

// A setup that the solver refuses (here: a soft bound with l > u) leaves no
// solution record: the outputs stay as they were, the solver's code is reported.
TEST(NmpcSetup, FailedSetupLeavesTheOutputsAlone)
{
  NMPC::Controller controller;
  NMPC::HardConstraint crossed = NmpcTest::onVehicleConstraint();
  crossed.max_lateral_error = -0.05;
  controller.initialize({10, 5, 0.1}, NmpcTest::onVehicleModel(), crossed, NmpcTest::onVehicleWeights());
  const NmpcTest::Reference ref = plannerReference(9, 0.0, 0.1);
  NMPC::ControlOutput out = NmpcTest::untouchedOutput();
  std::vector<NMPC::State> predicted = NmpcTest::untouchedPrediction();
  controller.update(NMPC::State{}, NMPC::State{}, ref.poses, ref.curvature, &out, &predicted);
  EXPECT_GT(out.error_code, 0);
  NmpcTest::expectUntouched(out, predicted);
}

// At a constant 0.6 m/s the Euler-discretised lateral dynamics grow about
// tenfold per 0.1 s step; with the hard steering bounds many of these QPs are
// infeasible. Whatever the solver finds must come back as a number within the
// steering bound or as NaN, never as a crash or a made-up value.
TEST(NmpcBadlyConditioned, LowConstantSpeedGivesNaNOrABoundedAnswer)
{
  NMPC::Controller controller;
  NmpcTest::configure(&controller, 10, 5);
  const NmpcTest::Reference slow = NmpcTest::constantCurvatureReference(9, 0.27, 0.1, 0.6);
  int nan_answers = 0;
  for (double e_y : {-0.2, -0.05, 0.0, 0.05, 0.2})
  {
    for (double r : {-0.5, 0.0, 0.5})
    {
      const NMPC::State state{r, 0.1, 0.02, e_y, 0.6, 0.0};
      NMPC::ControlOutput out = NmpcTest::untouchedOutput();
      std::vector<NMPC::State> predicted;
      controller.update(state, state, slow.poses, slow.curvature, &out, &predicted);
      EXPECT_EQ(out.error_code, 0);
      if (std::isnan(out.steer))
      {
        ++nan_answers;
      }
      else
      {
        EXPECT_LE(std::fabs(out.steer), 0.6108652381980153 + kSolverTolerance);
      }
      EXPECT_EQ(predicted.size(), 10u);
    }
  }
  EXPECT_GT(nan_answers, 0);
}
}  // namespace
