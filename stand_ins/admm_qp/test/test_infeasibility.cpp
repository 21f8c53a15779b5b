// Infeasible and unbounded problems: their statuses, NaN solutions, and a
// workspace that solves normally once the data are feasible again.
#include "qp_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qp_test;

namespace
{

void expect_all_nan(const OSQPWorkspace& work)
{
  for (c_int j = 0; j < work.data->n; ++j)
    EXPECT_TRUE(std::isnan(work.solution->x[j])) << "x " << j;
  for (c_int i = 0; i < work.data->m; ++i)
    EXPECT_TRUE(std::isnan(work.solution->y[i])) << "y " << i;
}

// x0 + x1 <= 1 and x0 + x1 >= 3, with a box on both.
DenseQp contradictory_rows()
{
  DenseQp qp = make_qp(2, 4);
  qp.P = {1, 0, 0, 1};
  qp.q = {1, 1};
  qp.A = {1, 1, 1, 1, 1, 0, 0, 1};
  qp.l = {-OSQP_INFTY, 3, -10, -10};
  qp.u = {1, OSQP_INFTY, 10, 10};
  return qp;
}

TEST(Infeasibility, PrimalInfeasibleCasesGiveStatusAndNaN)
{
  DenseQp contradictory_equalities = make_qp(2, 2);
  contradictory_equalities.P = {1, 0, 0, 1};
  contradictory_equalities.A = {1, 0, 1, 0};
  contradictory_equalities.l = contradictory_equalities.u = {1, 2};
  for (const DenseQp& qp : {contradictory_rows(), contradictory_equalities})
  {
    SolverData data(qp);
    Workspace work = setup_or_null(&data, quiet_settings());
    ASSERT_TRUE(work);
    ASSERT_EQ(osqp_solve(work.get()), 0) << "an infeasible problem is still a solve that ran";
    EXPECT_EQ(work->info->status_val, OSQP_PRIMAL_INFEASIBLE) << work->info->status;
    EXPECT_STREQ(work->info->status, "primal infeasible");
    expect_all_nan(*work);
    EXPECT_TRUE(std::isinf(work->info->obj_val) && work->info->obj_val > 0);
  }
}

TEST(Infeasibility, UnboundedBelowGivesDualInfeasibleAndNaN)
{
  // min -x0 with x0 >= 0 only and x1 in [0, 1]; no quadratic cost.
  DenseQp qp = make_qp(2, 2);
  qp.q = {-1, 0};
  qp.A = {1, 0, 0, 1};
  qp.l = {0, 0};
  qp.u = {OSQP_INFTY, 1};
  SolverData data(qp);
  Workspace work = setup_or_null(&data, quiet_settings());
  ASSERT_TRUE(work);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  EXPECT_EQ(work->info->status_val, OSQP_DUAL_INFEASIBLE) << work->info->status;
  expect_all_nan(*work);
  EXPECT_TRUE(std::isinf(work->info->obj_val) && work->info->obj_val < 0);
}

// Cases whose iterates are known in closed form, so the status and the
// iteration of detection follow from the rules alone: the certificates are
// tested at every termination check (every check_termination iterations),
// and in both cases they hold from the first iteration on, so the status
// comes at the first check. Every Ruiz factor and the cost factor are 1.
//
// opposite_equalities: x = 1 and x = -1, P = 0, q = 0. By symmetry x~ = 0
// and z~ = A x~ = 0, so z = (1, -1) from the first iteration and
// delta_y = rho_eq ((1 - alpha) z_prev - z) = -(100, -100) at the first,
// -(160, -160) at every later one: A' dy = 0 and the support value
// u' max(dy, 0) + l' min(dy, 0) = -2 ||dy||_inf is below zero.
// free_unbounded_direction: min -x0 + x1^2 / 2 with 0 <= x1 <= 1; x0 has no
// row and no curvature, so each iteration moves it by alpha / sigma = 1.6e6
// while x1 moves by less than 1 (its box is [0, 1]): q' dx = -1.6e6, and
// ||P dx|| = |A dx| = |dx1| < 1 is far below eps_dual_inf ||dx|| = 160.
struct DetectionCase
{
  const char* name;
  DenseQp qp;
  c_int check_termination;
  c_int status;
  c_int iter;
};

DenseQp opposite_equalities()
{
  DenseQp qp = make_qp(1, 2);
  qp.A = {1, 1};
  qp.l = qp.u = {1, -1};
  return qp;
}

DenseQp free_unbounded_direction()
{
  DenseQp qp = make_qp(2, 1);
  qp.p(1, 1) = 1;
  qp.q = {-1, 0};
  qp.A = {0, 1};
  qp.l = {0};
  qp.u = {1};
  return qp;
}

TEST(Infeasibility, DetectedAtTheFirstTerminationCheck)
{
  const std::vector<DetectionCase> cases = {
      {"opposite_equalities", opposite_equalities(), 25, OSQP_PRIMAL_INFEASIBLE, 25},
      {"opposite_equalities_checked_every_iteration", opposite_equalities(), 1, OSQP_PRIMAL_INFEASIBLE, 1},
      {"free_unbounded_direction", free_unbounded_direction(), 25, OSQP_DUAL_INFEASIBLE, 25},
      {"free_unbounded_direction_checked_every_iteration", free_unbounded_direction(), 1, OSQP_DUAL_INFEASIBLE, 1},
  };
  for (const DetectionCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    SolverData data(c.qp);
    OSQPSettings settings = quiet_settings();
    settings.check_termination = c.check_termination;
    Workspace work = setup_or_null(&data, settings);
    ASSERT_TRUE(work);
    ASSERT_EQ(osqp_solve(work.get()), 0);
    EXPECT_EQ(work->info->status_val, c.status) << work->info->status;
    EXPECT_EQ(work->info->iter, c.iter);
    expect_all_nan(*work);
  }
}

TEST(Infeasibility, FeasibleBoundsAfterAnInfeasibleSolveSolveNormally)
{
  const DenseQp qp = contradictory_rows();
  SolverData data(qp);
  Workspace work = setup_or_null(&data, quiet_settings(1e-6));
  ASSERT_TRUE(work);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  ASSERT_EQ(work->info->status_val, OSQP_PRIMAL_INFEASIBLE);
  std::vector<c_float> l = qp.l, u = qp.u;
  l[1] = -OSQP_INFTY;  // drop x0 + x1 >= 3
  ASSERT_EQ(osqp_update_bounds(work.get(), l.data(), u.data()), 0);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  EXPECT_EQ(work->info->status_val, OSQP_SOLVED);
  // min 1/2|x|^2 + x0 + x1 with x0 + x1 <= 1: unconstrained minimum (-1, -1).
  EXPECT_NEAR(work->solution->x[0], -1.0, 1e-4);
  EXPECT_NEAR(work->solution->x[1], -1.0, 1e-4);
}

TEST(Infeasibility, IterationLimitKeepsTheLastIterate)
{
  std::mt19937 rng(5);
  const DenseQp qp = random_feasible_qp(rng, 30, 40, 0.3);
  SolverData data(qp);
  OSQPSettings settings = quiet_settings(1e-9);
  settings.max_iter = 7;
  Workspace work = setup_or_null(&data, settings);
  ASSERT_TRUE(work);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  EXPECT_EQ(work->info->iter, 7);
  EXPECT_EQ(work->info->status_val, OSQP_MAX_ITER_REACHED) << work->info->status;
  EXPECT_STREQ(work->info->status, "maximum iterations reached");
  for (c_int j = 0; j < qp.n; ++j)
    EXPECT_TRUE(std::isfinite(work->solution->x[j]));
}

TEST(Infeasibility, IterationLimitNearTheToleranceGivesSolvedInaccurate)
{
  // Along one run the residuals shrink; stopping at successive termination
  // checks must pass through "solved inaccurate" (within ten times the
  // tolerances) before "solved", with a finite answer close to the optimum.
  std::mt19937 rng(21);
  const DenseQp qp = random_feasible_qp(rng, 40, 60, 0.2);
  SolverData data(qp);
  std::vector<c_int> statuses;
  double solved_objective = 0.0, inaccurate_objective = 0.0;
  for (c_int limit = 25; limit <= 4000; limit += 25)
  {
    OSQPSettings settings = quiet_settings(1e-7);
    settings.max_iter = limit;
    Workspace work = setup_or_null(&data, settings);
    ASSERT_TRUE(work);
    ASSERT_EQ(osqp_solve(work.get()), 0);
    statuses.push_back(work->info->status_val);
    if (work->info->status_val == OSQP_SOLVED_INACCURATE)
    {
      EXPECT_STREQ(work->info->status, "solved inaccurate");
      for (c_int j = 0; j < qp.n; ++j)
        ASSERT_TRUE(std::isfinite(work->solution->x[j]));
      inaccurate_objective = work->info->obj_val;
    }
    if (work->info->status_val == OSQP_SOLVED)
    {
      solved_objective = work->info->obj_val;
      break;
    }
  }
  ASSERT_EQ(statuses.back(), OSQP_SOLVED);
  const auto first_inaccurate = std::find(statuses.begin(), statuses.end(), OSQP_SOLVED_INACCURATE);
  ASSERT_NE(first_inaccurate, statuses.end());
  for (auto it = statuses.begin(); it != first_inaccurate; ++it)
    EXPECT_EQ(*it, OSQP_MAX_ITER_REACHED);
  EXPECT_NEAR(inaccurate_objective, solved_objective, 1e-3 * (1 + std::fabs(solved_objective)));
}

}  // namespace
