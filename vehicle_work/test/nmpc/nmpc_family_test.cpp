// The on-vehicle NMPC in the behaviours both controller families share
// (qp_layer_testing/controller_family_suite.h).
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <qp_layer_testing/controller_family_suite.h>

#include "nmpc_test_support.h"

namespace
{
using NmpcTest::plannerReference;

// The solver's tolerances are 1e-3 (absolute and relative).
constexpr double kSolverTolerance = 2e-3;

// Adapts the on-vehicle controller to the shared suite, which reaches it through these types,
// constants and static functions. The scenario functions build inputs, update and updateOnce feed
// them to the controller, and the expect functions judge what comes back. The scenarios with a
// fixed reference of nine entries fit N = 10, which needs N - 1 of them.
struct NmpcFamily
{
  using Controller = NMPC::IterativeController;
  using Output = NMPC::ControlOutput;
  using State = NMPC::State;
  using Prediction = std::vector<State>;
  struct Scenario
  {
    State state;
    // Read by updateOnce alone; update passes only the measured state.
    State linearize;
    NmpcTest::Reference reference;
  };
  static constexpr int kPassLimit = 6;
  static constexpr std::size_t kPredictedStates = 10;
  static constexpr double kSteerTolerance = 1e-6;
  static constexpr int kN = 10;
  static constexpr int kNc = 5;

  static std::vector<qp_layer_testing::Horizon> horizons()
  {
    // The last two numbers follow 6N + Nc and 6N + 2Nc: for N = 10 and Nc = 5 that is 65 and 70.
    return {{10, 5, 65, 70}, {2, 1, 13, 14}, {1, 1, 7, 8}, {40, 20, 260, 280}};
  }
  static void configure(Controller* controller, int N, int Nc) { NmpcTest::configure(controller, N, Nc); }

  static Scenario onThePath()
  {
    State on_path{};
    // Must not be 0, because the one-step prediction of the iterative controller divides by v_x.
    on_path.v_x = 0.6;
    return {on_path, on_path, plannerReference(9, 0.0, 0.1)};
  }
  static Scenario offThePath()
  {
    State state{};
    // Right of the path in a left bend, so the car is outside it and has to steer left.
    state.e_y = -0.04;
    state.v_x = NmpcTest::speedLimit(0.27);
    return {state, state, plannerReference(9, 0.27, 0.1)};
  }
  // Every field of the motion apart from 0.
  static Scenario measured()
  {
    const State state{0.3, -0.1, 0.05, 0.04, 4.8, 0.05};
    return {state, state, plannerReference(9, 0.27, 0.1)};
  }
  static Scenario shortInput()
  {
    Scenario s = onThePath();
    // Three curvatures where N = 10 needs nine, while the poses stay complete.
    s.reference.curvature.resize(3);
    return s;
  }
  // A reference speed of 0 makes the model coefficients infinite.
  static Scenario nonFiniteInput()
  {
    const State state{0.0, 0.0, 0.02, 0.03, 4.0, 0.0};
    Scenario s{state, state, plannerReference(9, 0.27, 0.1)};
    for (auto& pose : s.reference.poses)
      pose.v = 0.0;
    return s;
  }
  // Straight path, zero linearisation point.
  static Scenario zeroCoefficients(int N) { return {State{}, State{}, plannerReference(std::max(2, N - 1), 0.0, 0.1)}; }
  static Scenario arbitraryNumbers(int N)
  {
    // The fixed seed makes each call with the same N return the same numbers. At least two
    // reference entries are asked for because N = 2 already reads entry 1.
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> small(-0.2, 0.2);
    NmpcTest::Reference bent = plannerReference(std::max(2, N - 1), 0.27, 0.1);
    for (size_t i = 0; i < bent.curvature.size(); ++i)
    {
      bent.curvature[i] = 0.27 + small(generator);
      // The speed is set again from the changed curvature, so the two still belong together.
      bent.poses[i].v = NmpcTest::speedLimit(bent.curvature[i]);
    }
    const State measured{small(generator), small(generator), small(generator), small(generator), 3.0, 0.1};
    // Differs from the measured state, also in steering (-0.2 against 0.1), so mixing up the two
    // arguments would change the problem.
    const State linearize{small(generator), small(generator), small(generator), small(generator), 3.0, -0.2};
    return {measured, linearize, bent};
  }

  // With the on-vehicle threshold.
  static void update(Controller& controller, const Scenario& s, int iterations, Output* out, Prediction* predicted)
  {
    controller.update(s.state, s.reference.poses, iterations, 0.01, s.reference.curvature, out, predicted);
  }
  static void updateOnce(Controller& controller, const Scenario& s, Output* out, Prediction* predicted)
  {
    // The qualified name picks the base class's single solve, with the linearisation point given
    // by the caller.
    controller.NMPC::Controller::update(s.state, s.linearize, s.reference.poses, s.reference.curvature, out, predicted);
  }
  static void expectSameMotion(const State& predicted, const State& measured)
  {
    // Speed and steering angle are left out: a predicted state carries the model's speed and the
    // applied move there, not the measured values.
    EXPECT_NEAR(predicted.r, measured.r, kSolverTolerance);
    EXPECT_NEAR(predicted.v_y, measured.v_y, kSolverTolerance);
    EXPECT_NEAR(predicted.e_psi, measured.e_psi, kSolverTolerance);
    EXPECT_NEAR(predicted.e_y, measured.e_y, kSolverTolerance);
  }
  static Output untouchedOutput() { return NmpcTest::untouchedOutput(); }
  static Prediction untouchedPrediction() { return NmpcTest::untouchedPrediction(); }
  static void expectUntouched(const Output& out, const Prediction& predicted)
  {
    NmpcTest::expectUntouched(out, predicted);
  }
};
}  // namespace

namespace qp_layer_testing
{
// Stands in the suite's own namespace, where the macro looks up the names that the suite
// registered.
INSTANTIATE_TYPED_TEST_SUITE_P(Nmpc, ControllerFamily, NmpcFamily);
}  // namespace qp_layer_testing
