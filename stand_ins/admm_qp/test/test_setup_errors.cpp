// Invalid data and settings are refused at setup with an error code and no
// workspace; calls without a workspace report an error.
#include "qp_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace qp_test;

namespace
{

// Hands osqp_setup faulty data, structure, costs and settings, and checks the error code together
// with the workspace pointer, which must end up null. The table-driven tests start from a valid
// problem or valid settings and spoil one thing per case, so a refusal points to that change.
// Other tests make the cost indefinite after a successful setup, call the interface with a null
// workspace, and pin down who owns the arrays behind a csc header.
DenseQp valid_problem()
{
  DenseQp qp = make_qp(2, 2);
  qp.P = {2, 1, 1, 2};
  qp.A = {1, 0, 1, 1};
  qp.q = {1, 0};
  qp.l = {-1, 0};
  qp.u = {1, 2};
  return qp;
}

// spoil edits a valid problem in place and is called once per case.
struct DataCase
{
  const char* name;
  std::function<void(DenseQp*)> spoil;
};

TEST(SetupErrors, InvalidDataIsRefusedWithoutWorkspace)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // lower_above_upper puts l[1] = 3 over u[1] = 2. The last case keeps l equal to u, so the bounds
  // do not cross and the refusal has to come from the infinite lower bound itself.
  const std::vector<DataCase> cases = {
      {"lower_above_upper", [](DenseQp* qp) { qp->l[1] = 3; }},
      {"nan_in_q", [&](DenseQp* qp) { qp->q[0] = nan; }},
      {"nan_in_l", [&](DenseQp* qp) { qp->l[0] = nan; }},
      {"nan_in_u", [&](DenseQp* qp) { qp->u[1] = nan; }},
      {"nan_in_P", [&](DenseQp* qp) { qp->p(1, 1) = nan; }},
      {"nan_in_A", [&](DenseQp* qp) { qp->a(1, 0) = nan; }},
      {"infinite_q", [](DenseQp* qp) { qp->q[1] = std::numeric_limits<double>::infinity(); }},
      {"lower_bound_plus_infinity", [](DenseQp* qp) { qp->l[0] = qp->u[0] = OSQP_INFTY; }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps the faults from adding up.
    DenseQp qp = valid_problem();
    c.spoil(&qp);
    SolverData data(qp);
    OSQPSettings settings = quiet_settings();
    OSQPWorkspace placeholder{};
    // Starting from null, the check below would pass even if setup never wrote to the pointer.
    OSQPWorkspace* work = &placeholder;  // setup must reset it
    EXPECT_EQ(osqp_setup(&work, data.data(), &settings), OSQP_DATA_VALIDATION_ERROR);
    EXPECT_EQ(work, nullptr);
  }
}

TEST(SetupErrors, StructuralFaultsAreRefused)
{
  DenseQp qp = valid_problem();
  SolverData data(qp);
  OSQPSettings settings = quiet_settings();
  OSQPWorkspace* work = nullptr;

  // A shallow copy: the matrices and vectors are shared with data, and only the count differs.
  OSQPData no_variables = *data.data();
  no_variables.n = 0;
  EXPECT_EQ(osqp_setup(&work, &no_variables, &settings), OSQP_DATA_VALIDATION_ERROR);
  EXPECT_EQ(work, nullptr);

  // P with an entry below the diagonal (row 1, column 0).
  std::vector<c_int> Pp = {0, 2, 3}, Pi = {0, 1, 1};
  std::vector<c_float> Px = {2, 1, 2};
  csc* lower = csc_matrix(2, 2, 3, Px.data(), Pi.data(), Pp.data());
  OSQPData lower_P = *data.data();
  lower_P.P = lower;
  EXPECT_EQ(osqp_setup(&work, &lower_P, &settings), OSQP_DATA_VALIDATION_ERROR);
  EXPECT_EQ(work, nullptr);

  // Row index out of range.
  Pi = {0, 0, 5};
  // lower points into Pi, and the assignment keeps the length of three, so the header sees the new
  // indices without being rebuilt. Column 1 now holds rows 0 and 5, while P has only rows 0 and 1.
  EXPECT_EQ(osqp_setup(&work, &lower_P, &settings), OSQP_DATA_VALIDATION_ERROR);
  std::free(lower);

  OSQPData wrong_shape = *data.data();
  // A still has two rows, so the count no longer matches it.
  wrong_shape.m = 3;
  EXPECT_EQ(osqp_setup(&work, &wrong_shape, &settings), OSQP_DATA_VALIDATION_ERROR);
  EXPECT_EQ(osqp_setup(&work, nullptr, &settings), OSQP_DATA_VALIDATION_ERROR);
  EXPECT_EQ(work, nullptr);
}

// P = diag(-4, 2) with the box 0 <= x <= 0.7: a non-convex problem whose
// stationary point is a maximum in x0. The KKT matrix of the scaled problem
// has fewer than n positive pivots (-4 is far beyond sigma + rho after any
// scaling), so the setup refuses it as non-convex.
DenseQp indefinite_box_problem()
{
  DenseQp qp = make_qp(2, 2);
  qp.P = {-4, 0, 0, 2};
  qp.A = {1, 0, 0, 1};
  qp.l = {0, 0};
  qp.u = {0.7, 0.7};
  return qp;
}

TEST(SetupErrors, IndefiniteCostIsRefusedAsNonConvex)
{
  SolverData data(indefinite_box_problem());
  OSQPSettings settings = quiet_settings();
  OSQPWorkspace* work = nullptr;
  // The data are well formed here, so the code differs from the validation error of the tests
  // above.
  EXPECT_EQ(osqp_setup(&work, data.data(), &settings), OSQP_NONCVX_ERROR);
  EXPECT_EQ(work, nullptr);
}

TEST(SetupErrors, IndefiniteCostHandedOverLaterEndsTheSolveAsNonConvex)
{
  DenseQp convex = indefinite_box_problem();
  // Only the sign of this entry separates the two costs; both have nonzeros just on the diagonal,
  // so an update of values can switch between them.
  convex.p(0, 0) = 4;
  SolverData data(convex, true);
  Workspace work = setup_or_null(&data, quiet_settings());
  ASSERT_TRUE(work);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  ASSERT_EQ(work->info->status_val, OSQP_SOLVED);
  const std::vector<c_float> indefinite = data.P_values(indefinite_box_problem());
  // With a null index array the values replace all entries of P in stored order, hence the full
  // length. The update itself returns 0; the non-convexity shows up only as the status of the next
  // solve.
  ASSERT_EQ(osqp_update_P(work.get(), indefinite.data(), nullptr, static_cast<c_int>(indefinite.size())), 0);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  EXPECT_EQ(work->info->status_val, OSQP_NON_CVX) << work->info->status;
  EXPECT_TRUE(std::isnan(work->solution->x[0]) && std::isnan(work->solution->x[1]));
  // The convex cost again: solved.
  const std::vector<c_float> back = data.P_values(convex);
  // The same workspace is reused without a new setup, which shows that a non-convex end does not
  // spoil it.
  ASSERT_EQ(osqp_update_P(work.get(), back.data(), nullptr, static_cast<c_int>(back.size())), 0);
  ASSERT_EQ(osqp_solve(work.get()), 0);
  EXPECT_EQ(work->info->status_val, OSQP_SOLVED) << work->info->status;
}

TEST(SetupErrors, InvalidSettingsAreRefused)
{
  // Several cases sit right on a limit: rho = 0 and alpha = 2 are themselves refused. NaN needs
  // its own case because every ordered comparison with it is false, so a test such as alpha <= 0
  // || alpha >= 2 would let it through. The eps pair is refused when both are zero.
  const std::vector<std::pair<const char*, std::function<void(OSQPSettings*)>>> cases = {
      {"rho_zero", [](OSQPSettings* s) { s->rho = 0; }},
      {"sigma_negative", [](OSQPSettings* s) { s->sigma = -1; }},
      {"alpha_two", [](OSQPSettings* s) { s->alpha = 2.0; }},
      {"alpha_nan", [](OSQPSettings* s) { s->alpha = std::nan(""); }},
      {"max_iter_zero", [](OSQPSettings* s) { s->max_iter = 0; }},
      {"eps_both_zero", [](OSQPSettings* s) { s->eps_abs = s->eps_rel = 0; }},
      {"eps_prim_inf_zero", [](OSQPSettings* s) { s->eps_prim_inf = 0; }},
      {"verbose_two", [](OSQPSettings* s) { s->verbose = 2; }},
      {"check_termination_negative", [](OSQPSettings* s) { s->check_termination = -1; }},
      {"scaling_negative", [](OSQPSettings* s) { s->scaling = -1; }},
  };
  DenseQp qp = valid_problem();
  // The data stay valid and are shared by all cases, so the settings alone decide the result.
  SolverData data(qp);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.first);
    OSQPSettings settings = quiet_settings();
    c.second(&settings);
    OSQPWorkspace* work = nullptr;
    EXPECT_EQ(osqp_setup(&work, data.data(), &settings), OSQP_SETTINGS_VALIDATION_ERROR);
    EXPECT_EQ(work, nullptr);
  }
}

TEST(SetupErrors, CallsWithoutWorkspaceReportAnError)
{
  std::vector<c_float> v = {0, 0};
  EXPECT_EQ(osqp_solve(nullptr), OSQP_WORKSPACE_NOT_INIT_ERROR);
  EXPECT_EQ(osqp_update_lin_cost(nullptr, v.data()), OSQP_WORKSPACE_NOT_INIT_ERROR);
  EXPECT_EQ(osqp_update_bounds(nullptr, v.data(), v.data()), OSQP_WORKSPACE_NOT_INIT_ERROR);
  EXPECT_EQ(osqp_update_P(nullptr, v.data(), nullptr, 2), OSQP_WORKSPACE_NOT_INIT_ERROR);
  EXPECT_EQ(osqp_update_A(nullptr, v.data(), nullptr, 2), OSQP_WORKSPACE_NOT_INIT_ERROR);
  // Unlike the calls above, cleanup accepts null and returns 0, so a caller can run it after a
  // failed setup.
  EXPECT_EQ(osqp_cleanup(nullptr), 0);
}

TEST(SetupErrors, CscMatrixPointsIntoTheCallersArrays)
{
  // A 3 by 2 matrix with the single entry 4 at row 1, column 0; the equal pointers 1, 1 make
  // column 1 empty.
  std::vector<c_int> p = {0, 1, 1}, i = {1};
  std::vector<c_float> x = {4.0};
  csc* M = csc_matrix(3, 2, 1, x.data(), i.data(), p.data());
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->m, 3);
  EXPECT_EQ(M->n, 2);
  EXPECT_EQ(M->nzmax, 1);
  // In this struct -1 marks compressed-column storage, as opposed to a triplet count.
  EXPECT_EQ(M->nz, -1);
  EXPECT_EQ(M->x, x.data());
  EXPECT_EQ(M->i, i.data());
  EXPECT_EQ(M->p, p.data());
  std::free(M);  // the header alone; the arrays stay the caller's
}

}  // namespace
