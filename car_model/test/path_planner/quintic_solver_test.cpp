#include <controller_mpc/quintic_solver.h>

#include <gtest/gtest.h>

#include <cmath>

using QuinticSolver::QuinticPolynomial;

namespace
{
// Coefficients of the product of (t - r_i), lowest power first.
QuinticPolynomial fromRoots(std::initializer_list<double> roots)
{
  QuinticPolynomial p{1, 0, 0, 0, 0, 0};
  for (double r : roots)
  {
    QuinticPolynomial next{0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k)
    {
      next[k] -= r * p[k];
      if (k + 1 < 6)
        next[k + 1] += p[k];
    }
    p = next;
  }
  return p;
}

std::vector<double> solve(const QuinticPolynomial& p, double l, double r, double eps = 1e-8)
{
  std::vector<double> roots{42.0};  // cleared by the solver
  QuinticSolver::solveRealRootsSpecialForCubicSplineDerivative(p, l, r, roots, eps, 1e-12);
  return roots;
}
}  // namespace

TEST(QuinticSolver, HornerEvaluation)
{
  EXPECT_EQ(17.0, QuinticSolver::evaluatePolynomial({1, 2, 3, 0, 0, 0}, 2.0));
  EXPECT_EQ(1.0 - 2.0 + 4.0 - 8.0 + 16.0 - 32.0, QuinticSolver::evaluatePolynomial({1, 1, 1, 1, 1, 1}, -2.0));
}

TEST(QuinticSolver, SignChangesAndTheirBound)
{
  const QuinticPolynomial p{-1, 0, 1, 0, 0, 0};  // t^2 - 1
  EXPECT_EQ(1, QuinticSolver::descartesSignChanges(p, 0.0, 1e-12));
  EXPECT_EQ(0, QuinticSolver::descartesSignChanges(p, 2.0, 1e-12));
  EXPECT_EQ(2, QuinticSolver::descartesSignChanges(p, -2.0, 1e-12));
  EXPECT_EQ(1, QuinticSolver::maxNumberOfRealRoots(p, 0.0, 2.0, 1e-12));
  EXPECT_EQ(2, QuinticSolver::maxNumberOfRealRoots(p, -2.0, 2.0, 1e-12));
  // A threshold that hides coefficients can make the difference negative.
  EXPECT_EQ(-1, QuinticSolver::maxNumberOfRealRoots(p, 2.0, 0.0, 1e-12));
  EXPECT_EQ(0, QuinticSolver::descartesSignChanges(p, 0.0, 10.0));
}

TEST(QuinticSolver, OneRisingRootIsBisectedToTheTolerance)
{
  const std::vector<double> roots = solve({-0.3, 1, 0, 0, 0, 0}, 0.0, 1.0);
  ASSERT_EQ(1u, roots.size());
  EXPECT_EQ(0.30000000074505806, roots[0]);
}

TEST(QuinticSolver, NoCandidatesUnlessTheWholeRangeRises)
{
  EXPECT_TRUE(solve(fromRoots({0.2, 0.7}), 0.0, 1.0).empty());  // f(0) > 0
  EXPECT_TRUE(solve({0.3, -1, 0, 0, 0, 0}, 0.0, 1.0).empty());  // falling
  EXPECT_TRUE(solve({1, 0, 1, 0, 0, 0}, 0.0, 1.0).empty());     // no real root
}

// Three roots 0.15, 0.45, 0.85: the right half first gives 0.85, then the
// item (0.25, 0.5] of the falling change at 0.45 converges to its left end,
// then 0.15.
TEST(QuinticSolver, CandidatesComeOutRightToLeftWithFallingChangesAtAnEnd)
{
  const std::vector<double> roots = solve(fromRoots({0.15, 0.45, 0.85}), 0.0, 1.0);
  ASSERT_EQ(3u, roots.size());
  EXPECT_NEAR(0.85, roots[0], 1e-7);
  EXPECT_NEAR(0.25, roots[1], 1e-7);
  EXPECT_NEAR(0.15, roots[2], 1e-7);
}

TEST(QuinticSolver, DegenerateTolerancesAndValuesEnd)
{
  // eps 0 and negative: the bisection stops at adjacent doubles.
  for (double eps : {0.0, -1.0})
  {
    const std::vector<double> roots = solve({-0.3, 1, 0, 0, 0, 0}, 0.0, 1.0, eps);
    ASSERT_EQ(1u, roots.size()) << eps;
    EXPECT_NEAR(0.3, roots[0], 1e-15) << eps;
  }
  // A double root in the rising range with eps 0 is split until it cannot be.
  const std::vector<double> roots = solve(fromRoots({0.5, 0.5, 0.7}), 0.0, 1.0, 0.0);
  for (double r : roots)
    EXPECT_NEAR(0.6, r, 0.11);
  EXPECT_TRUE(solve({NAN, 1, 0, 0, 0, 0}, 0.0, 1.0).empty());
}

// Every rising root, whatever f does between it and the ends of the range;
// falling roots are never candidates.
TEST(QuinticSolver, RisingRootsAreFoundWhereverTheyLie)
{
  struct Case
  {
    QuinticPolynomial f;
    std::vector<double> rising;  // expected, in the order they come out
  };
  const Case cases[] = {
      {fromRoots({0.3}), {0.3}},
      {fromRoots({0.2, 0.7}), {0.7}},  // f(0) > 0: the whole-range search finds none
      {fromRoots({0.15, 0.45, 0.85}), {0.85, 0.15}},
      {fromRoots({0.1, 0.3, 0.5, 0.9}), {0.9, 0.3}},  // f(0) > 0 and f(1) > 0
      {fromRoots({0.25, 0.2501, 1.5}), {0.25}},       // two close roots, one rising
      {{-1, 1, 0, 0, 0, 0}, {1.0}},                   // a rise that ends exactly at r
      {{1, 1, 0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases)
  {
    std::vector<double> roots{42.0};
    QuinticSolver::risingRoots(c.f, 0.0, 1.0, roots, 1e-8, 1e-12);
    ASSERT_EQ(c.rising.size(), roots.size()) << (roots.empty() ? -1.0 : roots[0]);
    for (std::size_t k = 0; k < roots.size(); ++k)
      EXPECT_NEAR(c.rising[k], roots[k], 1e-8);
  }
}
