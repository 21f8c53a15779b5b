#pragma once
// The behaviours that both controller families' iterative controllers share
// (the pass loop of ControllerCommon::runPasses), written once as a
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
//     static void configure(Controller*);
//     static Scenario onThePath();       // first answer within the threshold
//     static Scenario offThePath();      // the car left of the path: the answer moves
//     static Scenario shortInput();      // a list shorter than the horizon
//     static void update(Controller&, const Scenario&, int iterations, Output*, Prediction*);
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
  void SetUp() override { Family::configure(&controller_); }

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

REGISTER_TYPED_TEST_SUITE_P(IterativePasses, OnePassWhenTheFirstAnswerIsWithinTheThreshold,
                            MovingAnswerMakesFurtherPassesUpToTheLimit, NoPassForANonPositiveLimit,
                            ShortInputMakesNoPass);
}  // namespace qp_layer_testing
