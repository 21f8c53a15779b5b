// The simulator MPC in the behaviours both controller families share
// (qp_layer_testing/controller_family_suite.h).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <qp_layer_testing/controller_family_suite.h>

#include "mpc_test_support.h"

namespace
{
using MpcTest::straightReference;

// Absolute bound, applied alike to the steering angle, to positions, to speed and to yaw.
constexpr double kSolverTolerance = 2e-3;

// Holds no state: every member is static and each scenario is built afresh, so one test cannot
// disturb the next.
struct MpcFamily
{
  using Controller = MPC::IterativeController;
  using Output = MPC::ControlOutput;
  using State = MPC::State;
  using Prediction = std::vector<State>;
  // The measured state and the linearisation point are kept apart because updateOnce() passes
  // both, while update() passes only the measured state.
  struct Scenario
  {
    State state;
    State linearize;
    std::vector<PathPlanner::PoseStamped> reference;
  };
  static constexpr int kPassLimit = 3;
  static constexpr std::size_t kPredictedStates = 40;
  static constexpr double kSteerTolerance = kSolverTolerance;
  static constexpr int kN = 40;
  static constexpr int kNc = 20;

  // Each row is N, Nc, QP variables and QP rows. The sizes follow 4N + 2Nc and 4N + 4Nc: for N =
  // 40 and Nc = 20 that is 160 + 40 = 200 and 160 + 80 = 240. The last row covers the smallest
  // horizon, 4 + 2 = 6 and 4 + 4 = 8.
  static std::vector<qp_layer_testing::Horizon> horizons()
  {
    return {{40, 20, 200, 240}, {10, 5, 50, 60}, {2, 1, 10, 12}, {1, 1, 6, 8}};
  }
  static void configure(Controller* controller, int N, int Nc) { MpcTest::configure(controller, N, Nc); }

  static Scenario same(const State& state, std::vector<PathPlanner::PoseStamped> reference)
  {
    return {state, state, std::move(reference)};
  }
  static Scenario onThePath()
  {
    // A horizon of N = 40 goes with N - 1 = 39 poses. Speed and heading already match the
    // reference.
    return same({0.0, 0.0, 0.0, 2.0, 0.0, 0.0}, straightReference(39, 0.0, 0.0, 0.0, 2.0));
  }
  static Scenario offThePath()
  {
    // The car starts 0.6 m to the right of the line (y = -0.3 against 0.3) and 1 m/s too slow.
    return same({0.0, -0.3, 0.0, 1.0, 0.0, 0.0}, straightReference(39, 0.0, 0.0, 0.3, 2.0));
  }
  static Scenario measured()
  {
    return same({3.0, -1.0, 0.7, 1.2, 0.1, 0.4}, straightReference(39, 3.0, -0.9, 0.8, 2.0));
  }
  // One pose fewer than the 39 used with N = 40.
  static Scenario shortInput() { return same(MPC::State{}, straightReference(38, 0.0, 0.0, 0.0, 2.0)); }
  // A not-a-number fed back as the measured steering angle and acceleration
  // (as the simulator node does after a failed solve).
  static Scenario nonFiniteInput()
  {
    return same({0.0, 0.0, 0.0, 2.0, NAN, NAN}, straightReference(39, 0.0, 0.0, 0.0, 2.0));
  }
  // Standing car, heading 0, zero linearisation point (sin terms 0).
  static Scenario zeroCoefficients(int N) { return same(State{}, straightReference(N - 1, 0.0, 0.0, 0.0, 0.0)); }
  static Scenario arbitraryNumbers(int N)
  {
    // State and linearisation point differ in all components but y, so swapping the two changes
    // the problem.
    return {{1.0, -2.0, 2.0, 1.5, 0.3, 0.5},
            {1.1, -2.0, 1.9, 1.6, -0.2, 0.0},
            straightReference(N - 1, 1.0, -2.0, 2.1, 2.0)};
  }

  static void update(Controller& controller, const Scenario& s, int iterations, Output* out, Prediction* predicted)
  {
    controller.update(s.state, s.reference, iterations, 0.01, out, predicted);
  }
  static void updateOnce(Controller& controller, const Scenario& s, Output* out, Prediction* predicted)
  {
    // The qualified call selects the base class update, which takes the linearisation point from
    // the caller instead of running the iterative passes.
    controller.MPC::Controller::update(s.state, s.linearize, s.reference, out, predicted);
  }
  // Compares position, speed and yaw only; steering angle and acceleration are left out.
  static void expectSameMotion(const State& predicted, const State& measured)
  {
    EXPECT_NEAR(predicted.x, measured.x, kSolverTolerance);
    EXPECT_NEAR(predicted.y, measured.y, kSolverTolerance);
    EXPECT_NEAR(predicted.v, measured.v, kSolverTolerance);
    EXPECT_NEAR(predicted.yaw, measured.yaw, kSolverTolerance);
  }
  static Output untouchedOutput() { return MpcTest::untouchedOutput(); }
  static Prediction untouchedPrediction() { return MpcTest::untouchedPrediction(); }
  static void expectUntouched(const Output& out, const Prediction& predicted)
  {
    MpcTest::expectUntouched(out, predicted);
  }
};
}  // namespace

namespace qp_layer_testing
{
// Has to stand in the suite's own namespace, since the macro looks up names that the suite's
// registration generated there.
INSTANTIATE_TYPED_TEST_SUITE_P(Mpc, ControllerFamily, MpcFamily);
}  // namespace qp_layer_testing
