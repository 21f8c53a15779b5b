#pragma once
// The behaviours that both controller families' iterative controllers share
// (the pass loop of ControllerCommon::runPasses, the horizon check), written
// once as a
// type-parameterised GoogleTest suite. Each family's test instantiates it
// with a Family record of its own:
//
//   struct Family
//   {
//     using Controller = ...;            // the iterative controller
//     using Output = ...;                // its ControlOutput
//     using Prediction = ...;            // std::vector of its State
//     struct Scenario { ... };           // a state and the lists update reads
//     static constexpr int kPassLimit;   // the iterations the node allows
//     static constexpr std::size_t kPredictedStates;
//     static constexpr double kSteerTolerance;  // of a steering answer of 0
//     static constexpr int kN, kNc;      // the prediction and control horizons
//     static void configure(Controller*, int N, int Nc);
//     static Scenario onThePath();       // first answer within the threshold
//     static Scenario offThePath();      // the car left of the path: the answer moves
//     static Scenario shortInput();      // a list shorter than the horizon
//     static void update(Controller&, const Scenario&, int iterations, Output*, Prediction*);
//     static void updateOnce(Controller&, const Scenario&, Output*, Prediction*);  // the base controller's
//     static Output untouchedOutput();   // error_code 777, recognisable values
//     static Prediction untouchedPrediction();
//     static void expectUntouched(const Output&, const Prediction&);
//   };
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Nmpc, IterativePasses, NmpcFamily);

#include <cstdio>

#include <gtest/gtest.h>

#include <qp_layer/controller_common.h>
#include <qp_layer_testing/pass_count.h>

namespace qp_layer_testing
{
template <class Family>
class IterativePasses : public ::testing::Test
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

TYPED_TEST_SUITE_P(IterativePasses);

TYPED_TEST_P(IterativePasses, OnePassWhenTheFirstAnswerIsWithinTheThreshold)
{
  EXPECT_EQ(this->run(TypeParam::onThePath(), TypeParam::kPassLimit), 1);
  EXPECT_EQ(this->out_.error_code, 0);
  EXPECT_NEAR(this->out_.steer, 0.0, TypeParam::kSteerTolerance);
  EXPECT_EQ(this->predicted_.size(), TypeParam::kPredictedStates);
}

TYPED_TEST_P(IterativePasses, MovingAnswerMakesFurtherPassesUpToTheLimit)
{
  const int passes = this->run(TypeParam::offThePath(), TypeParam::kPassLimit);
  EXPECT_GE(passes, 2);
  EXPECT_LE(passes, TypeParam::kPassLimit);
  EXPECT_GT(this->out_.steer, 0.0);
  EXPECT_EQ(this->run(TypeParam::offThePath(), 1), 1);
}

TYPED_TEST_P(IterativePasses, NoPassForANonPositiveLimit)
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

TYPED_TEST_P(IterativePasses, ShortInputMakesNoPass)
{
  EXPECT_EQ(this->run(TypeParam::shortInput(), TypeParam::kPassLimit), 0);
  EXPECT_EQ(this->out_.error_code, ControllerCommon::kErrorInputTooShort);
  TypeParam::expectUntouched(this->out_, this->predicted_);
}

// Horizons below 1 leave the layout without room for the initial state or
// the first move (rows and columns written past the ends of the problem, or a
// state column read as the answer). Both the base and the iterative
// controller refuse them, a controller that was never initialised included,
// before building anything.
TYPED_TEST_P(IterativePasses, HorizonsBelowOneAreRefusedBeforeAnythingIsBuilt)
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

REGISTER_TYPED_TEST_SUITE_P(IterativePasses, OnePassWhenTheFirstAnswerIsWithinTheThreshold,
                            MovingAnswerMakesFurtherPassesUpToTheLimit, NoPassForANonPositiveLimit,
                            ShortInputMakesNoPass, HorizonsBelowOneAreRefusedBeforeAnythingIsBuilt);
}  // namespace qp_layer_testing
