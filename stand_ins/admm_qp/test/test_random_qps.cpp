// Random feasible convex QPs: the returned point satisfies the optimality
// conditions (checked densely, outside the solver) to the tolerances.
#include "qp_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qp_test;

namespace
{

// Solves seeded random feasible problems and judges the returned x and y with check_optimality on
// the dense data. One test runs several sizes at a tight tolerance against fixed limits; the other
// keeps the default tolerances and holds the solver's reported residuals against the recomputed
// ones. Each test draws its problems from one generator, so the data of a trial depend on the
// draws of the trials before it.
struct Size
{
  int n, m;
  double density;
};

class RandomQps : public testing::TestWithParam<Size>
{
};

TEST_P(RandomQps, SolutionsSatisfyOptimalityConditions)
{
  const Size size = GetParam();
  // Gives each size its own repeatable sequence: n = 10, m = 15 seeds with 1234 + 70 + 15 = 1319.
  std::mt19937 rng(1234 + size.n * 7 + size.m);
  for (int trial = 0; trial < 15; ++trial)
  {
    SCOPED_TRACE(trial);
    const DenseQp qp = random_feasible_qp(rng, size.n, size.m, size.density);
    SolverData data(qp);
    const double eps = 1e-6;
    OSQPSettings settings = quiet_settings(eps);
    // The tight eps can take more iterations than the default limit of 4000 allows.
    settings.max_iter = 20000;
    Workspace work = setup_or_null(&data, settings);
    ASSERT_TRUE(work);
    ASSERT_EQ(osqp_solve(work.get()), 0);
    ASSERT_EQ(work->info->status_val, OSQP_SOLVED) << work->info->status;
    const Optimality o = check_optimality(qp, work->solution->x, work->solution->y);
    // Tolerances of the termination test, with generous norms of the data.
    const double tol = 100 * eps;
    // With eps = 1e-6 the limit is 1e-4 for all three conditions.
    EXPECT_LE(o.primal, tol);
    EXPECT_LE(o.dual, tol);
    EXPECT_LE(o.complementarity, tol);
    EXPECT_NEAR(work->info->obj_val, o.objective, 1e-6 * (1 + std::fabs(o.objective)));
  }
}

// The generator yields names such as n10_m15; googletest needs them unique, so two sizes must not
// share both n and m.
INSTANTIATE_TEST_SUITE_P(Sizes, RandomQps,
                         testing::Values(Size{3, 2, 1.0}, Size{10, 15, 0.5}, Size{30, 20, 0.3}, Size{60, 90, 0.1}),
                         [](const testing::TestParamInfo<Size>& p)
                         { return "n" + std::to_string(p.param.n) + "_m" + std::to_string(p.param.m); });

TEST(RandomQpsDefaults, DefaultTolerancesGiveSolvedWithResidualsWithinThem)
{
  std::mt19937 rng(99);
  for (int trial = 0; trial < 20; ++trial)
  {
    SCOPED_TRACE(trial);
    const DenseQp qp = random_feasible_qp(rng, 20, 30, 0.3);
    SolverData data(qp);
    Workspace work = setup_or_null(&data, quiet_settings());
    ASSERT_TRUE(work);
    ASSERT_EQ(osqp_solve(work.get()), 0);
    ASSERT_EQ(work->info->status_val, OSQP_SOLVED) << work->info->status;
    const Optimality o = check_optimality(qp, work->solution->x, work->solution->y);
    EXPECT_NEAR(o.dual, work->info->dua_res, 1e-9 + 1e-6 * o.dual);
    // One-sided, unlike the dual check: the recomputed violation may be smaller than the reported
    // residual, but larger only by rounding.
    EXPECT_LE(o.primal, work->info->pri_res + 1e-12);
    EXPECT_EQ(work->info->iter % 25, 0) << "termination is only checked every 25 iterations";
  }
}

}  // namespace
