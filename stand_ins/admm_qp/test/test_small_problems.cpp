// Small problems with answers in closed form (or from a dense solve of the
// optimality conditions), and the verbose output.
#include "qp_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace qp_test;

namespace
{

// Checks the solver against answers obtained without it: a dense solve of the optimality
// conditions, a clipping formula and small systems worked out by hand. Most tests build a DenseQp,
// wrap it in SolverData and solve at a tolerance tighter than the default; the duplicate-entry
// test builds its sparse matrices directly. The last two tests cover the printed output and the
// default settings.
struct EqualityCase
{
  const char* name;
  int n, m;
  std::vector<double> P, A, q, b;
};

TEST(SmallProblems, EqualityConstrainedMatchesDenseKktSolve)
{
  // Matrices are written row by row, P in full with both triangles. In sum_to_one, stationarity
  // gives x = -(y, y), so the row yields x = (0.5, 0.5) and y = -0.5. The last case mixes entries
  // from 1e-2 to 1e3 to exercise the scaling.
  const std::vector<EqualityCase> cases = {
      {"sum_to_one", 2, 1, {1, 0, 0, 1}, {1, 1}, {0, 0}, {1}},
      {"coupled_cost", 2, 1, {4, 1, 1, 2}, {1, 1}, {1, 1}, {1}},
      {"three_vars_two_rows", 3, 2, {3, 1, 0, 1, 2, 0.5, 0, 0.5, 1}, {1, 0, 1, 0, 1, -1}, {-1, 2, 0.5}, {2, -1}},
      {"badly_scaled", 2, 1, {1e3, 0, 0, 1e-2}, {1e2, 1}, {1, -1}, {5}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    DenseQp qp = make_qp(c.n, c.m);
    qp.P = c.P;
    qp.A = c.A;
    qp.q = c.q;
    // Equal lower and upper bounds turn each row into an equality.
    qp.l = qp.u = c.b;
    // ref holds the n entries of x first and then the m multipliers, hence the index c.n + r
    // below.
    const std::vector<double> ref = solve_equality_qp(qp);
    SolverData data(qp);
    Workspace work = setup_or_null(&data, quiet_settings(1e-7));
    ASSERT_TRUE(work);
    ASSERT_EQ(osqp_solve(work.get()), 0);
    EXPECT_EQ(work->info->status_val, OSQP_SOLVED);
    // The margin 1e-4 * (1 + |ref|) acts as an absolute one near zero and as a relative one for
    // large values; the multipliers get ten times as much.
    for (int j = 0; j < c.n; ++j)
      EXPECT_NEAR(work->solution->x[j], ref[j], 1e-4 * (1 + std::fabs(ref[j])));
    for (int r = 0; r < c.m; ++r)
      EXPECT_NEAR(work->solution->y[r], ref[c.n + r], 1e-3 * (1 + std::fabs(ref[c.n + r])));
  }
}

TEST(SmallProblems, BoxConstrainedDiagonalIsClippedUnconstrainedMinimum)
{
  // min sum p_i/2 x_i^2 + q_i x_i, l_i <= x_i <= u_i  =>  x_i = clip(-q_i/p_i, l_i, u_i)
  const std::vector<double> p = {1.0, 2.0, 0.5, 10.0, 3.0, 1e-2};
  // The unconstrained minima -q/p are 0.5, -2, 6, -0.1, 2 and -0.1. Only the second and third
  // leave their boxes and are clipped, to -1 and 1; the others also cover one-sided boxes with an
  // infinite bound.
  const std::vector<double> q = {-0.5, 4.0, -3.0, 1.0, -6.0, 1e-3};
  const std::vector<double> l = {-1.0, -1.0, -1.0, -OSQP_INFTY, 0.0, -5.0};
  const std::vector<double> u = {1.0, 1.0, 1.0, 0.0, OSQP_INFTY, 5.0};
  const int n = static_cast<int>(p.size());
  DenseQp qp = make_qp(n, n);
  for (int i = 0; i < n; ++i)
  {
    qp.p(i, i) = p[i];
    // The identity as A makes row i the box of variable i, so y[i] is the multiplier of that box.
    qp.a(i, i) = 1.0;
    qp.q[i] = q[i];
    qp.l[i] = l[i];
    qp.u[i] = u[i];
  }
  SolverData data(qp);
  Workspace work = setup_or_null(&data, quiet_settings(1e-6));
  ASSERT_TRUE(work);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  EXPECT_EQ(work->info->status_val, OSQP_SOLVED);
  double objective = 0.0;
  for (int i = 0; i < n; ++i)
  {
    // The sign of y follows from the clipping: the variable held at its lower bound has y = -(2 *
    // -1 + 4) = -2, the one at its upper bound y = -(0.5 * 1 - 3) = 2.5, and inside the box y is
    // 0.
    const double expected = std::min(std::max(-q[i] / p[i], l[i]), u[i]);
    EXPECT_NEAR(work->solution->x[i], expected, 1e-4) << "variable " << i;
    // Multiplier of the active bound: p x + q + y = 0.
    EXPECT_NEAR(work->solution->y[i], -(p[i] * expected + q[i]), 1e-4) << "variable " << i;
    objective += 0.5 * p[i] * expected * expected + q[i] * expected;
  }
  EXPECT_NEAR(work->info->obj_val, objective, 1e-4);
}

TEST(SmallProblems, NoConstraintRowsSolvesLinearSystem)
{
  // With m = 0 there are no rows and no bounds, so the minimum is simply where P x = -q.
  DenseQp qp = make_qp(2, 0);
  qp.P = {2, 1, 1, 3};
  qp.q = {1, -2};
  SolverData data(qp);
  Workspace work = setup_or_null(&data, quiet_settings(1e-8));
  ASSERT_TRUE(work);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  EXPECT_EQ(work->info->status_val, OSQP_SOLVED);
  // [2 1; 1 3] x = [-1; 2]  =>  x = (-1, 1)
  EXPECT_NEAR(work->solution->x[0], -1.0, 1e-5);
  EXPECT_NEAR(work->solution->x[1], 1.0, 1e-5);
}

TEST(SmallProblems, EntriesAtTheSamePositionAreSummed)
{
  // P = diag(1+1, 4) given with (0,0) twice; A row x0 + x1 given as 0.5 + 0.5 at (0,0).
  std::vector<c_int> Pp = {0, 2, 3}, Pi = {0, 0, 1}, Ap = {0, 2, 3}, Ai = {0, 0, 0};
  // Column pointers 0, 2, 3 give column 0 two entries, both in row 0. If the later entry replaced
  // the earlier one instead of adding to it, the answer would be (1, 0.5), so the check on x tells
  // the two apart.
  std::vector<c_float> Px = {1, 1, 4}, Ax = {0.5, 0.5, 1}, q = {0, 0}, l = {1}, u = {1};
  // Built by hand because a dense matrix cannot hold one position twice.
  csc* P = csc_matrix(2, 2, 3, Px.data(), Pi.data(), Pp.data());
  csc* A = csc_matrix(1, 2, 3, Ax.data(), Ai.data(), Ap.data());
  OSQPData data{2, 1, P, A, q.data(), l.data(), u.data()};
  OSQPSettings settings = quiet_settings(1e-8);
  OSQPWorkspace* work = nullptr;
  ASSERT_EQ(osqp_setup(&work, &data, &settings), 0);
  ASSERT_EQ(osqp_solve(work), 0);
  // min x0^2 + 2 x1^2 s.t. x0 + x1 = 1  =>  x = (2/3, 1/3)
  EXPECT_NEAR(work->solution->x[0], 2.0 / 3.0, 1e-5);
  EXPECT_NEAR(work->solution->x[1], 1.0 / 3.0, 1e-5);
  osqp_cleanup(work);
  // The headers are freed separately from the workspace; the vectors release the arrays.
  std::free(P);
  std::free(A);
}

TEST(SmallProblems, VerboseOutputHasBannerIterationLogAndSummary)
{
  DenseQp qp = make_qp(2, 1);
  qp.P = {1, 0, 0, 1};
  qp.A = {1, 1};
  qp.l = qp.u = {1};
  SolverData data(qp);
  OSQPSettings settings;
  osqp_set_default_settings(&settings);
  // The default must print, or the captures below would find nothing to match.
  ASSERT_EQ(settings.verbose, 1);
  testing::internal::CaptureStdout();
  OSQPWorkspace* work = nullptr;
  ASSERT_EQ(osqp_setup(&work, data.data(), &settings), 0);
  const std::string banner = testing::internal::GetCapturedStdout();
  EXPECT_NE(banner.find("variables n = 2, constraints m = 1"), std::string::npos) << banner;
  EXPECT_NE(banner.find("eps_abs = 1.0e-03"), std::string::npos) << banner;
  // Setup and solve are captured separately, so each text is tied to the call that has to print
  // it.
  testing::internal::CaptureStdout();
  ASSERT_EQ(osqp_solve(work), 0);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("iter   objective    prim res   dual res   rho"), std::string::npos) << log;
  // Looks for a log row for iteration 1, with the number right-aligned in four columns.
  EXPECT_NE(log.find("\n   1  "), std::string::npos) << log;
  EXPECT_NE(log.find("status:               solved"), std::string::npos) << log;
  // Takes the count from info, so the printed figure has to agree with the stored one.
  EXPECT_NE(log.find("number of iterations: " + std::to_string(work->info->iter)), std::string::npos) << log;
  EXPECT_NE(log.find("run time:"), std::string::npos) << log;
  osqp_cleanup(work);
}

TEST(SmallProblems, DefaultSettingsAreTheDocumentedOnes)
{
  OSQPSettings s;
  osqp_set_default_settings(&s);
  // The comparisons are exact, so a default of 0.1 rounded to single precision would fail.
  EXPECT_EQ(s.rho, 0.1);
  EXPECT_EQ(s.sigma, 1e-6);
  EXPECT_EQ(s.alpha, 1.6);
  EXPECT_EQ(s.eps_abs, 1e-3);
  EXPECT_EQ(s.eps_rel, 1e-3);
  EXPECT_EQ(s.eps_prim_inf, 1e-4);
  EXPECT_EQ(s.eps_dual_inf, 1e-4);
  EXPECT_EQ(s.max_iter, 4000);
  // The multiples of 25 expected of the iteration counts under default tolerances go with this
  // value.
  EXPECT_EQ(s.check_termination, 25);
  EXPECT_EQ(s.scaling, 10);
  EXPECT_EQ(s.warm_start, 1);
  EXPECT_EQ(s.polish, 0);
  EXPECT_EQ(s.scaled_termination, 0);
  EXPECT_EQ(s.adaptive_rho, 1);
  EXPECT_EQ(s.verbose, 1);
}

}  // namespace
