// The rules that decide the iterates and the status, one case table each:
// cost scaling, the scaling made inside a matrix update, the iterates kept
// across it, row kinds on the scaled bounds, the rho estimate and when the
// infeasibility certificates are looked for.
#include "qp_test_support.h"
#include "rho.h"
#include "solver_state.h"
#include "termination.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qp_test;

namespace
{

// n variables, P = p I, A = I, q as given, 0 <= x <= 1: every Ruiz factor is
// 1 (all KKT column norms are 1), so only the cost factor is left.
DenseQp diagonal_box_qp(int n, double p, const std::vector<double>& q)
{
  DenseQp qp = make_qp(n, n);
  for (int j = 0; j < n; ++j)
  {
    qp.p(j, j) = p;
    qp.a(j, j) = 1.0;
    qp.l[j] = 0.0;
    qp.u[j] = 1.0;
  }
  qp.q = q;
  return qp;
}

TEST(CostScaling, LinearCostBelowTheLimitCountsAsOne)
{
  struct Case
  {
    const char* name;
    std::vector<double> q;
    double c;  // expected cost factor for P = 0.01 I
  };
  const std::vector<Case> cases = {
      {"no_linear_cost", {0.0, 0.0}, 1.0},
      {"linear_cost_1e-5", {1e-5, 0.0}, 1.0},
      // max(mean column norm 0.01, 1e-3) = 0.01: the cost is scaled up 100 times.
      {"linear_cost_1e-3", {1e-3, 0.0}, 100.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SolverData data(diagonal_box_qp(2, 0.01, c.q));
    Workspace work = setup_or_null(&data, quiet_settings());
    ASSERT_TRUE(work);
    EXPECT_DOUBLE_EQ(work->state->scaling.c, c.c);
    for (double d : work->state->scaling.D)
      EXPECT_EQ(d, 1.0);
  }
}

// The scaling made by a matrix update uses the q held at that call: the
// controllers hand over P before q, so the new q is scaled with a scaling
// made of the previous tick's q.
TEST(ScalingOnUpdate, UsesTheLinearCostHeldAtTheMatrixUpdate)
{
  const std::vector<std::vector<double>> q_of_tick = {{0.0, 0.0}, {1e-3, 0.0}, {0.0, 0.0}, {5e-3, 0.0}, {5e-3, 0.0}};
  const DenseQp base = diagonal_box_qp(2, 0.02, q_of_tick[0]);
  const auto cost_factor_of_setup = [](const DenseQp& qp)
  {
    SolverData data(qp);
    return setup_or_null(&data, quiet_settings())->state->scaling.c;
  };
  for (const bool q_first : {false, true})
  {
    SCOPED_TRACE(q_first ? "q before P" : "P before q");
    SolverData data(base, true);
    Workspace work = setup_or_null(&data, quiet_settings());
    ASSERT_EQ(osqp_solve(work.get()), 0);
    for (std::size_t t = 1; t < q_of_tick.size(); ++t)
    {
      SCOPED_TRACE("tick " + std::to_string(t));
      const DenseQp now = diagonal_box_qp(2, t % 2 ? 0.01 : 0.02, q_of_tick[t]);
      const std::vector<c_float> P = data.P_values(now);
      if (q_first)
      {
        ASSERT_EQ(osqp_update_lin_cost(work.get(), now.q.data()), 0);
      }
      ASSERT_EQ(osqp_update_P(work.get(), P.data(), nullptr, static_cast<c_int>(P.size())), 0);
      if (!q_first)
      {
        ASSERT_EQ(osqp_update_lin_cost(work.get(), now.q.data()), 0);
      }
      ASSERT_EQ(osqp_solve(work.get()), 0);
      EXPECT_EQ(work->info->status_val, OSQP_SOLVED);
      DenseQp scaled_with = now;
      scaled_with.q = q_first ? q_of_tick[t] : q_of_tick[t - 1];
      EXPECT_DOUBLE_EQ(work->state->scaling.c, cost_factor_of_setup(scaled_with));
    }
  }
  // The ticks differ in the factor they must give.
  EXPECT_NE(cost_factor_of_setup(diagonal_box_qp(2, 0.01, q_of_tick[0])),
            cost_factor_of_setup(diagonal_box_qp(2, 0.01, q_of_tick[1])));
}

// After a matrix update the next solve starts from the scaled iterates of
// the last one as they are: the same as a workspace set up with the new data
// and handed those scaled iterates and that rho.
TEST(WarmStartOnUpdate, KeepsTheScaledIterates)
{
  std::mt19937 rng(5);
  const DenseQp first = random_feasible_qp(rng, 12, 16, 0.4);
  DenseQp second = first;
  for (int j = 0; j < second.n; ++j)
    second.p(j, j) *= 1.0 + 3.0 * (j % 3);  // new scaling
  SolverData data(first, true);
  Workspace work = setup_or_null(&data, quiet_settings());
  ASSERT_EQ(osqp_solve(work.get()), 0);
  const OSQPSolverState kept = *work->state;
  const std::vector<c_float> P = data.P_values(second);
  ASSERT_EQ(osqp_update_P(work.get(), P.data(), nullptr, static_cast<c_int>(P.size())), 0);
  ASSERT_EQ(osqp_solve(work.get()), 0);

  SolverData fresh_data(second, true);
  Workspace fresh = setup_or_null(&fresh_data, quiet_settings());
  ASSERT_EQ(osqp_update_rho(fresh.get(), kept.rho), 0);
  fresh->state->x = kept.x;
  fresh->state->z = kept.z;
  fresh->state->y = kept.y;
  ASSERT_EQ(osqp_solve(fresh.get()), 0);
  EXPECT_EQ(work->info->iter, fresh->info->iter);
  for (int j = 0; j < first.n; ++j)
    EXPECT_EQ(work->solution->x[j], fresh->solution->x[j]) << j;
}

TEST(RowKinds, DecidedOnTheScaledBounds)
{
  struct Case
  {
    const char* name;
    double l, u;
    admm_qp::RowKind kind;
  };
  const std::vector<Case> cases = {
      {"exact_equality", 1.0, 1.0, admm_qp::RowKind::kEquality},
      {"width_5e-5", 1.0, 1.0 + 5e-5, admm_qp::RowKind::kEquality},
      {"width_2e-4", 1.0, 1.0 + 2e-4, admm_qp::RowKind::kInequality},
      {"beyond_1e26", -1e27, 1e27, admm_qp::RowKind::kFree},
      {"within_1e26", -1e25, 1e25, admm_qp::RowKind::kInequality},
      {"infinite_both", -OSQP_INFTY, OSQP_INFTY, admm_qp::RowKind::kFree},
      {"infinite_below", -OSQP_INFTY, 1.0, admm_qp::RowKind::kInequality},
  };
  DenseQp qp = diagonal_box_qp(static_cast<int>(cases.size()), 1.0, std::vector<double>(cases.size(), 0.0));
  for (std::size_t r = 0; r < cases.size(); ++r)
    qp.l[r] = cases[r].l, qp.u[r] = cases[r].u;
  SolverData data(qp);
  Workspace work = setup_or_null(&data, quiet_settings());
  ASSERT_TRUE(work);
  const OSQPSolverState& s = *work->state;
  for (std::size_t r = 0; r < cases.size(); ++r)
  {
    SCOPED_TRACE(cases[r].name);
    ASSERT_EQ(s.scaling.E[r], 1.0);
    EXPECT_EQ(s.row_kind[r], cases[r].kind);
  }
  // The same rows through an update of the bounds: classified again.
  std::vector<double> l(cases.size(), 0.0), u(cases.size(), 1.0);
  l[0] = u[0] = 0.5;
  ASSERT_EQ(osqp_update_bounds(work.get(), l.data(), u.data()), 0);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  EXPECT_EQ(s.row_kind[0], admm_qp::RowKind::kEquality);
  for (std::size_t r = 1; r < cases.size(); ++r)
    EXPECT_EQ(s.row_kind[r], admm_qp::RowKind::kInequality) << r;
}

TEST(RhoEstimate, RatioOfRelativeResidualsWithoutAddedTerms)
{
  SolverData data(diagonal_box_qp(2, 1.0, {0.0, 0.0}));
  Workspace work = setup_or_null(&data, quiet_settings());
  OSQPSolverState& s = *work->state;
  struct Case
  {
    const char* name;
    double prim, dual;  // residuals, against norms of 1
    double factor;      // expected estimate / rho
  };
  const std::vector<Case> cases = {
      {"tiny_equal_residuals", 1e-12, 1e-12, 1.0},
      {"ratio_100", 1e-8, 1e-10, 10.0},
      {"zero_dual_residual", 1e-3, 0.0, 1e6 / s.rho},
      {"zero_residuals", 0.0, 0.0, 1.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    s.z = {1.0, 0.0};
    s.Ax = {1.0 + c.prim, 0.0};  // ||Ax - z|| = prim, max(||Ax||, ||z||) ~ 1
    s.Px = {1.0, 0.0};
    s.Aty = {-1.0 + c.dual, 0.0};  // ||Px + q + A'y|| = dual
    s.q = {0.0, 0.0};
    EXPECT_NEAR(admm_qp::compute_rho_estimate(s) / s.rho, c.factor, 1e-3 * c.factor);  // rounding of 1 + 1e-12
  }
}

// Rows x in [0, 1] and x in [2, 3]: delta_y = (1, -1) is a certificate of
// primal infeasibility, delta_x = -1 one of dual infeasibility for q = 1,
// P = 0, no finite bound in the way (rows free).
TEST(InfeasibilityTests, OnlyWhereTheMatchingResidualTestFailed)
{
  DenseQp qp = make_qp(1, 2);
  qp.a(0, 0) = qp.a(1, 0) = 1.0;
  qp.l = {0.0, 2.0};
  qp.u = {1.0, 3.0};
  qp.q = {1.0};
  SolverData data(qp, true);
  Workspace work = setup_or_null(&data, quiet_settings());
  ASSERT_TRUE(work);
  OSQPSolverState& s = *work->state;
  struct Case
  {
    const char* name;
    bool primal_ok, dual_ok;
    c_int status;
  };
  const std::vector<Case> cases = {
      {"primal_failed", false, true, OSQP_PRIMAL_INFEASIBLE},
      {"primal_passed_dual_failed", true, false, OSQP_UNSOLVED},
      {"both_passed", true, true, OSQP_SOLVED},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    s.delta_y = {1.0, -1.0};
    s.delta_x = {0.0};  // no dual certificate
    admm_qp::Residuals r;
    r.eps_prim = r.eps_dual = 1e-3;
    r.prim = c.primal_ok ? 0.0 : 1.0;
    r.dual = c.dual_ok ? 0.0 : 1.0;
    EXPECT_EQ(admm_qp::termination_status(work.get(), r, 1.0), c.status);
  }
  // The dual certificate needs rows without finite bounds.
  DenseQp unbounded = qp;
  unbounded.l = {-OSQP_INFTY, -OSQP_INFTY};
  unbounded.u = {OSQP_INFTY, OSQP_INFTY};
  SolverData free_data(unbounded, true);
  Workspace free_work = setup_or_null(&free_data, quiet_settings());
  OSQPSolverState& f = *free_work->state;
  for (const bool dual_ok : {false, true})
  {
    SCOPED_TRACE(dual_ok ? "dual passed" : "dual failed");
    f.delta_y = {0.0, 0.0};
    f.delta_x = {-1.0};
    admm_qp::Residuals r;
    r.eps_prim = r.eps_dual = 1e-3;
    r.prim = 1.0;
    r.dual = dual_ok ? 0.0 : 1.0;
    EXPECT_EQ(admm_qp::termination_status(free_work.get(), r, 1.0), dual_ok ? OSQP_UNSOLVED : OSQP_DUAL_INFEASIBLE);
  }
}

}  // namespace
