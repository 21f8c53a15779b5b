/*
 * Checks that the finiteness test on a QP accepts a good problem and refuses one with a single NaN
 * or infinity in either matrix or in any of the three vectors, using small local types in place of
 * a real problem.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <qp_layer/controller_common.h>

namespace
{
TEST(ControllerCommon, ProblemWithANonFiniteNumberIsCaught)
{
  struct Element
  {
    int r, c;
    double v;
  };
  struct Matrix
  {
    std::vector<Element> elements_;
  };
  struct Problem
  {
    Matrix A_, P_;
    std::vector<double> l_, u_, q_;
  };
  Problem good{{{{0, 0, 1.0}}}, {{{0, 0, 2.0}}}, {-1.0}, {1.0}, {0.0}};
  EXPECT_TRUE(ControllerCommon::problemIsFinite(good));
  for (int where = 0; where < 5; ++where)
  {
    Problem bad = good;
    // Slots 0, 2 and 4 get NaN, 1 and 3 infinity, so an infinite upper bound is refused too.
    double* slot[5] = {&bad.A_.elements_[0].v, &bad.P_.elements_[0].v, &bad.l_[0], &bad.u_[0], &bad.q_[0]};
    *slot[where] = (where % 2 == 0) ? NAN : INFINITY;
    EXPECT_FALSE(ControllerCommon::problemIsFinite(bad)) << "slot " << where;
  }
}
}  // namespace
