#pragma once
// The behaviours that both controller families share, written once as one
// type-parameterised GoogleTest suite: the QP layout (sizes per horizon, a
// diagonal P, the same positions whatever the numbers), the measured state as
// the first predicted one, the refusals (horizons below one, an input shorter
// than the horizon, a problem with a number that is not finite) and the pass
// loop of the iterative controllers (ControllerCommon::runPasses). Each
// family's test instantiates it with a Family record of its own:
//
//   struct Family
//   {
//     using Controller = ...;            // the iterative controller (a base controller too)
//     using Output = ...;                // its ControlOutput
//     using State = ...;
//     using Prediction = std::vector<State>;
//     struct Scenario { ... };           // the states and the lists update reads
//     static constexpr int kPassLimit;   // the iterations the node allows
//     static constexpr std::size_t kPredictedStates;
//     static constexpr double kSteerTolerance;  // of a steering answer of 0
//     static constexpr int kN, kNc;      // the prediction and control horizons
//     static std::vector<Horizon> horizons();  // more horizons, with the sizes they give
//     static void configure(Controller*, int N, int Nc);
//     static Scenario onThePath();       // first answer within the threshold
//     static Scenario offThePath();      // the car left of the path: the answer moves
//     static Scenario measured();        // every field of the motion apart from 0
//     static Scenario shortInput();      // a list shorter than the horizon
//     static Scenario nonFiniteInput();  // a QP with a number that is not finite
//     static Scenario zeroCoefficients(int N);   // every QP coefficient 0 where it can be
//     static Scenario arbitraryNumbers(int N);
//     static void update(Controller&, const Scenario&, int iterations, Output*, Prediction*);
//     static void updateOnce(Controller&, const Scenario&, Output*, Prediction*);  // the base controller's
//     static void expectSameMotion(const State& predicted, const State& measured);  // within kSolverTolerance
//     static Output untouchedOutput();   // error_code 777, recognisable values
//     static Prediction untouchedPrediction();
//     static void expectUntouched(const Output&, const Prediction&);
//   };
//
//   namespace qp_layer_testing { INSTANTIATE_TYPED_TEST_SUITE_P(Nmpc, ControllerFamily, NmpcFamily); }

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include <qp_layer/controller_common.h>
#include <qp_layer_testing/pass_count.h>
#include <qp_layer_testing/qp_positions.h>

namespace qp_layer_testing
{
struct Horizon
{
  int N;   // prediction horizon
  int Nc;  // control horizon
  int n;   // variables
  int m;   // constraints
};

template <class Family>
class ControllerFamily : public ::testing::Test
{
protected:
  void SetUp() override { Family::configure(&controller_, Family::kN, Family::kNc); }

  // Runs update and returns the pass count it printed.
  int run(const typename Family::Scenario& scenario, int iterations)
  {
    ::testing::internal::CaptureStdout();
    Family::update(controller_, scenario, iterations, &out_, &predicted_);
    std::fflush(stdout);
    return printedPassCount(::testing::internal::GetCapturedStdout());
  }

  typename Family::Controller controller_;
  typename Family::Output out_ = Family::untouchedOutput();
  typename Family::Prediction predicted_ = Family::untouchedPrediction();
};

TYPED_TEST_SUITE_P(ControllerFamily);

TYPED_TEST_P(ControllerFamily, SizeAndPositionsStayFixedWhateverTheNumbers)
{
  for (const Horizon& h : TypeParam::horizons())
  {
    SCOPED_TRACE(::testing::Message() << "N " << h.N << " Nc " << h.Nc);
    typename TypeParam::Controller controller;
    TypeParam::configure(&controller, h.N, h.Nc);
    EXPECT_EQ(controller.num_variables(), h.n);
    EXPECT_EQ(controller.num_constraints(), h.m);

    typename TypeParam::Output out{};
    typename TypeParam::Prediction predicted;
    TypeParam::updateOnce(controller, TypeParam::zeroCoefficients(h.N), &out, &predicted);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(controller.qp_.n_, h.n);
    EXPECT_EQ(controller.qp_.m_, h.m);
    ASSERT_EQ(static_cast<int>(predicted.size()), h.N);
    const Positions a_first = positionsOf(controller.qp_.A_);
    const Positions p_first = positionsOf(controller.qp_.P_);
    for (const auto& rc : a_first)
      EXPECT_TRUE(rc.first >= 0 && rc.first < h.m && rc.second >= 0 && rc.second < h.n);
    for (const auto& rc : p_first)
      EXPECT_EQ(rc.first, rc.second);  // diagonal, hence upper-triangular

    TypeParam::updateOnce(controller, TypeParam::arbitraryNumbers(h.N), &out, &predicted);
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(positionsOf(controller.qp_.A_), a_first);
    EXPECT_EQ(positionsOf(controller.qp_.P_), p_first);
  }
}

TYPED_TEST_P(ControllerFamily, FirstPredictedStateIsTheMeasuredOne)
{
  const typename TypeParam::Scenario s = TypeParam::measured();
  TypeParam::updateOnce(this->controller_, s, &this->out_, &this->predicted_);
  EXPECT_EQ(this->out_.error_code, 0);
  ASSERT_EQ(this->predicted_.size(), TypeParam::kPredictedStates);
  TypeParam::expectSameMotion(this->predicted_[0], s.state);
}

// Such a QP never reaches the solver: it would refuse it at setup, and once
// set up it would take the values in and warm-start every later solve from
// them.
TYPED_TEST_P(ControllerFamily, NonFiniteProblemIsRefused)
{
  TypeParam::updateOnce(this->controller_, TypeParam::nonFiniteInput(), &this->out_, &this->predicted_);
  EXPECT_EQ(this->out_.error_code, ControllerCommon::kErrorNonFiniteProblem);
  TypeParam::expectUntouched(this->out_, this->predicted_);
}

TYPED_TEST_P(ControllerFamily, OnePassWhenTheFirstAnswerIsWithinTheThreshold)
{
  EXPECT_EQ(this->run(TypeParam::onThePath(), TypeParam::kPassLimit), 1);
  EXPECT_EQ(this->out_.error_code, 0);
  EXPECT_NEAR(this->out_.steer, 0.0, TypeParam::kSteerTolerance);
  EXPECT_EQ(this->predicted_.size(), TypeParam::kPredictedStates);
}

TYPED_TEST_P(ControllerFamily, MovingAnswerMakesFurtherPassesUpToTheLimit)
{
  const int passes = this->run(TypeParam::offThePath(), TypeParam::kPassLimit);
  EXPECT_GE(passes, 2);
  EXPECT_LE(passes, TypeParam::kPassLimit);
  EXPECT_GT(this->out_.steer, 0.0);
  EXPECT_EQ(this->run(TypeParam::offThePath(), 1), 1);
}

TYPED_TEST_P(ControllerFamily, NoPassForANonPositiveLimit)
{
  for (int iterations : {0, -1, -3})
  {
    SCOPED_TRACE(iterations);
    this->out_ = TypeParam::untouchedOutput();
    this->predicted_ = TypeParam::untouchedPrediction();
    EXPECT_EQ(this->run(TypeParam::onThePath(), iterations), 0);
    EXPECT_EQ(this->out_.error_code, 777);
    TypeParam::expectUntouched(this->out_, this->predicted_);
  }
}

// Nothing is solved, and the commands and predicted states stay as they were,
// in the base and in the iterative controller.
TYPED_TEST_P(ControllerFamily, ShortInputIsRefusedAndMakesNoPass)
{
  TypeParam::updateOnce(this->controller_, TypeParam::shortInput(), &this->out_, &this->predicted_);
  EXPECT_EQ(this->out_.error_code, ControllerCommon::kErrorInputTooShort);
  TypeParam::expectUntouched(this->out_, this->predicted_);

  this->out_ = TypeParam::untouchedOutput();
  EXPECT_EQ(this->run(TypeParam::shortInput(), TypeParam::kPassLimit), 0);
  EXPECT_EQ(this->out_.error_code, ControllerCommon::kErrorInputTooShort);
  TypeParam::expectUntouched(this->out_, this->predicted_);
}

// Horizons below 1 leave the layout without room for the initial state or
// the first move (rows and columns written past the ends of the problem, or a
// state column read as the answer). Both the base and the iterative
// controller refuse them, a controller that was never initialised included,
// before building anything.
TYPED_TEST_P(ControllerFamily, HorizonsBelowOneAreRefusedBeforeAnythingIsBuilt)
{
  struct Case
  {
    const char* name;
    bool initialise;
    int N;
    int Nc;
  };
  const Case cases[] = {
      {"never initialised", false, 0, 0},
      {"no prediction horizon", true, 0, TypeParam::kNc},
      {"no control horizon", true, TypeParam::kN, 0},
      {"negative horizons", true, -2, -1},
      {"negative horizons the other way", true, -1, -3},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    typename TypeParam::Controller controller;
    if (c.initialise)
      TypeParam::configure(&controller, c.N, c.Nc);
    typename TypeParam::Output out = TypeParam::untouchedOutput();
    typename TypeParam::Prediction predicted = TypeParam::untouchedPrediction();
    TypeParam::updateOnce(controller, TypeParam::onThePath(), &out, &predicted);
    EXPECT_EQ(out.error_code, ControllerCommon::kErrorBadHorizon);
    TypeParam::expectUntouched(out, predicted);
    EXPECT_EQ(controller.qp_.osqp_workspace_, nullptr);

    out = TypeParam::untouchedOutput();
    ::testing::internal::CaptureStdout();
    TypeParam::update(controller, TypeParam::onThePath(), TypeParam::kPassLimit, &out, &predicted);
    std::fflush(stdout);
    EXPECT_EQ(printedPassCount(::testing::internal::GetCapturedStdout()), 0);
    EXPECT_EQ(out.error_code, ControllerCommon::kErrorBadHorizon);
    TypeParam::expectUntouched(out, predicted);
  }
}

REGISTER_TYPED_TEST_SUITE_P(ControllerFamily, SizeAndPositionsStayFixedWhateverTheNumbers,
                            FirstPredictedStateIsTheMeasuredOne, NonFiniteProblemIsRefused,
                            OnePassWhenTheFirstAnswerIsWithinTheThreshold, MovingAnswerMakesFurtherPassesUpToTheLimit,
                            NoPassForANonPositiveLimit, ShortInputIsRefusedAndMakesNoPass,
                            HorizonsBelowOneAreRefusedBeforeAnythingIsBuilt);
}  // namespace qp_layer_testing
