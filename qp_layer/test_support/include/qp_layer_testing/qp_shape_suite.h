#pragma once
// The layout rule both controller families' QPs keep, written once as a
// type-parameterised GoogleTest suite: for each horizon the problem has the
// size the layout states, its cost matrix P is diagonal, and one call with every coefficient 0 where it can
// be and one with arbitrary numbers give the solver the same positions in A
// and in P. Each family's test instantiates it with a Family record:
//
//   struct Family
//   {
//     using Controller = ...;  using Output = ...;  using State = ...;
//     static std::vector<Horizon> horizons();       // with the sizes they give
//     static void configure(Controller*, int N, int Nc);
//     static void solveWithZeroCoefficients(Controller&, int N, Output*, std::vector<State>*);
//     static void solveWithArbitraryNumbers(Controller&, int N, Output*, std::vector<State>*);
//   };
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Nmpc, QpShape, NmpcShapeFamily);

#include <vector>

#include <gtest/gtest.h>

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
class QpShape : public ::testing::Test
{
};

TYPED_TEST_SUITE_P(QpShape);

TYPED_TEST_P(QpShape, SizeAndPositionsStayFixedWhateverTheNumbers)
{
  for (const Horizon& h : TypeParam::horizons())
  {
    SCOPED_TRACE(::testing::Message() << "N " << h.N << " Nc " << h.Nc);
    typename TypeParam::Controller controller;
    TypeParam::configure(&controller, h.N, h.Nc);
    EXPECT_EQ(controller.num_variables(), h.n);
    EXPECT_EQ(controller.num_constraints(), h.m);

    typename TypeParam::Output out{};
    std::vector<typename TypeParam::State> predicted;
    TypeParam::solveWithZeroCoefficients(controller, h.N, &out, &predicted);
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

    TypeParam::solveWithArbitraryNumbers(controller, h.N, &out, &predicted);
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(positionsOf(controller.qp_.A_), a_first);
    EXPECT_EQ(positionsOf(controller.qp_.P_), p_first);
  }
}

REGISTER_TYPED_TEST_SUITE_P(QpShape, SizeAndPositionsStayFixedWhateverTheNumbers);
}  // namespace qp_layer_testing
