// The update path: values change, the pattern and its symbolic analysis
// stay; warm starts pay off; rejected data give their own status until
// valid data arrive.
#include "qp_test_support.h"
#include "solver_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qp_test;

namespace
{

// Running total of symbolic analyses held by the KKT object in the solver state. Setup accounts
// for one, so the tests expect exactly 1 however many value updates and solves follow.
long symbolic(const OSQPWorkspace& w)
{
  return w.state->kkt.symbolic_analyses();
}
// Running total of numeric factorisations, never read on its own: a test takes a snapshot after
// its first solve, which may itself refactorise when rho changes, and compares later totals with
// it.
long numeric(const OSQPWorkspace& w)
{
  return w.state->kkt.numeric_factorisations();
}

// Fixture that gives each test its own workspace on the same random problem of 40 variables and 60
// rows. A test solves it, pushes altered copies of qp_ through the update calls, and judges the
// next solve by its status, its counters and the optimality of its solution.
class Updates : public testing::Test
{
protected:
  void SetUp() override
  {
    // The fixed seed hands every test in the fixture the same problem, so iteration counts can be
    // compared from run to run.
    std::mt19937 rng(42);
    qp_ = random_feasible_qp(rng, 40, 60, 0.2);
    data_ = std::make_unique<SolverData>(qp_, true);
    work_ = setup_or_null(data_.get(), quiet_settings(1e-5));
    ASSERT_TRUE(work_);
  }

  // Return values of the QP layer's calls on a later solve: A, bounds, P, q.
  std::vector<c_int> push_codes(const DenseQp& qp)
  {
    const std::vector<c_float> A = data_->A_values(qp), P = data_->P_values(qp);
    // A braced list is evaluated left to right, so the calls run in the order A, bounds, P, q and
    // a refusal by one does not keep the later ones from being made.
    return {osqp_update_A(work_.get(), A.data(), nullptr, static_cast<c_int>(A.size())),
            osqp_update_bounds(work_.get(), qp.l.data(), qp.u.data()),
            osqp_update_P(work_.get(), P.data(), nullptr, static_cast<c_int>(P.size())),
            osqp_update_lin_cost(work_.get(), qp.q.data())};
  }

  // The calls of the QP layer on a later solve: A, bounds, P, q.
  void push_all(const DenseQp& qp)
  {
    // Same order as push_codes, but each call must succeed. A failed ASSERT returns from this
    // helper only, so the calling test goes on to its next statement.
    const std::vector<c_float> A = data_->A_values(qp), P = data_->P_values(qp);
    ASSERT_EQ(osqp_update_A(work_.get(), A.data(), nullptr, static_cast<c_int>(A.size())), 0);
    ASSERT_EQ(osqp_update_bounds(work_.get(), qp.l.data(), qp.u.data()), 0);
    ASSERT_EQ(osqp_update_P(work_.get(), P.data(), nullptr, static_cast<c_int>(P.size())), 0);
    ASSERT_EQ(osqp_update_lin_cost(work_.get(), qp.q.data()), 0);
  }

  // Checks x and y against the problem passed in, not against the solver's own residuals, so a
  // workspace still holding older data would show up here.
  void expect_optimal_for(const DenseQp& qp)
  {
    ASSERT_EQ(work_->info->status_val, OSQP_SOLVED) << work_->info->status;
    const Optimality o = check_optimality(qp, work_->solution->x, work_->solution->y);
    EXPECT_LE(o.primal, 1e-2);
    EXPECT_LE(o.dual, 1e-2);
  }

  DenseQp qp_;
  // Declared before work_: members are destroyed in reverse order, so the data outlive the
  // workspace that was set up from them.
  std::unique_ptr<SolverData> data_;
  Workspace work_;
};

TEST_F(Updates, SameDataAgainIsWarmAndNeedsNoNewFactorisation)
{
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  ASSERT_EQ(work_->info->status_val, OSQP_SOLVED);
  const c_int cold_iterations = work_->info->iter;
  const long factorisations = numeric(*work_);
  push_all(qp_);
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  EXPECT_EQ(work_->info->status_val, OSQP_SOLVED);
  EXPECT_EQ(symbolic(*work_), 1);
  // Pushing identical values must leave the factorisation in place, and the warm solve must not
  // change rho either.
  EXPECT_EQ(numeric(*work_), factorisations);
  EXPECT_EQ(work_->info->iter, 25) << "one termination check suffices from the solution";
  // With 25 warm iterations, the cold solve must have taken at least 100.
  EXPECT_GE(cold_iterations, 4 * work_->info->iter);
}

TEST_F(Updates, NewMatrixValuesRefactoriseWithoutNewAnalysis)
{
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  const long factorisations = numeric(*work_);
  // Scaling whole matrices keeps every zero at zero, so the pattern is unchanged. The problem also
  // stays feasible: a point x that met the bounds before becomes x / 0.9.
  DenseQp changed = qp_;
  for (double& v : changed.P)
    v *= 1.3;
  for (double& v : changed.A)
    v *= 0.9;
  push_all(changed);
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  EXPECT_EQ(symbolic(*work_), 1);
  // A lower bound only, since rho updates during the solve may add further factorisations.
  EXPECT_GE(numeric(*work_), factorisations + 1);
  expect_optimal_for(changed);
}

TEST_F(Updates, NewCostOrBoundsAloneOnlySolve)
{
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  DenseQp changed = qp_;
  for (double& v : changed.q)
    v += 0.05;
  for (int r = 0; r < changed.m; ++r)
  {
    // Raising u on an equality row would make it an inequality, which is the subject of the next
    // test.
    if (changed.l[r] == changed.u[r])
      continue;  // keep row kinds
    if (changed.u[r] < OSQP_INFTY)
      changed.u[r] += 0.01;
  }
  const long factorisations = numeric(*work_);
  const c_int rho_updates_before = work_->info->rho_updates;
  (void)rho_updates_before;
  push_all(changed);
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  EXPECT_EQ(symbolic(*work_), 1);
  // An exact count: if rho_updates reads 2, the total must be two above the snapshot.
  EXPECT_EQ(numeric(*work_), factorisations + work_->info->rho_updates) << "only rho changes may refactorise";
  expect_optimal_for(changed);
}

TEST_F(Updates, RowTurningIntoEqualityRefactorises)
{
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  DenseQp changed = qp_;
  int row = 0;
  // Looks for the first row with two finite, different bounds; the generated problem has to
  // contain one.
  while (changed.l[row] == changed.u[row] || changed.l[row] <= -OSQP_INFTY || changed.u[row] >= OSQP_INFTY)
    ++row;
  changed.u[row] = changed.l[row];
  const long factorisations = numeric(*work_);
  push_all(changed);
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  // A and P are pushed with their old values, so the collapsed bounds are the only new input.
  EXPECT_GE(numeric(*work_), factorisations + 1);
  expect_optimal_for(changed);
}

TEST_F(Updates, IndexedUpdateEqualsFullUpdate)
{
  DenseQp changed = qp_;
  std::vector<c_float> P = data_->P_values(qp_);
  std::vector<c_int> idx;
  std::vector<c_float> values;
  // Picks entries 0, 3, 6 and so on of the stored value array; the indices count stored values,
  // not rows or columns.
  for (std::size_t k = 0; k < P.size(); k += 3)
  {
    idx.push_back(static_cast<c_int>(k));
    values.push_back(P[k] * 2.0);
  }
  ASSERT_EQ(osqp_update_P(work_.get(), values.data(), idx.data(), static_cast<c_int>(idx.size())), 0);
  for (std::size_t k = 0; k < idx.size(); ++k)
    P[idx[k]] = values[k];
  // The comparison is exact, so the workspace's P must hold the caller's unscaled numbers, with
  // the entries that were not indexed untouched.
  const std::vector<c_float> stored(work_->data->P->x, work_->data->P->x + P.size());
  EXPECT_EQ(stored, P);
}

TEST_F(Updates, NonFiniteUpdateIsRefusedAndGivesInvalidDataUntilValidDataArrive)
{
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const c_int refused = OSQP_DATA_VALIDATION_ERROR;
  struct Case
  {
    const char* name;
    std::function<void(DenseQp*)> spoil;
    std::vector<c_int> codes;  // of the calls for A, bounds, P, q
  };
  const std::vector<Case> cases = {
      {"nan_in_q", [&](DenseQp* qp) { qp->q[3] = nan; }, {0, 0, 0, refused}},
      {"inf_in_q", [&](DenseQp* qp) { qp->q[0] = -inf; }, {0, 0, 0, refused}},
      {"nan_in_P", [&](DenseQp* qp) { qp->p(2, 2) = nan; }, {0, 0, refused, 0}},
      {"inf_in_A", [&](DenseQp* qp) { qp->a(0, 0) = inf; }, {refused, 0, 0, 0}},
      {"nan_in_l", [&](DenseQp* qp) { qp->l[5] = nan; }, {0, refused, 0, 0}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    DenseQp spoiled = qp_;
    c.spoil(&spoiled);
    EXPECT_EQ(push_codes(spoiled), c.codes) << "the call handed the bad values refuses them";
    // The solve call itself still returns 0; the refusal is reported through status_val and a
    // solution filled with NaN, so old results cannot be mistaken for new ones.
    ASSERT_EQ(osqp_solve(work_.get()), 0);
    EXPECT_EQ(work_->info->status_val, OSQP_DATA_INVALID);
    EXPECT_STREQ(work_->info->status, "data invalid");
    for (int j = 0; j < qp_.n; ++j)
      ASSERT_TRUE(std::isnan(work_->solution->x[j]));
    // Valid data for all four parts lift the refusal, and the optimal result shows that no NaN
    // stayed behind in the iterates. The next case then starts from a working state.
    push_all(qp_);
    ASSERT_EQ(osqp_solve(work_.get()), 0);
    expect_optimal_for(qp_);
  }
}

TEST_F(Updates, UpdatesThatDoNotFitAreErrorsAndBlockTheSolve)
{
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  const std::vector<c_float> A = data_->A_values(qp_);
  // Without an index array the length must match the number of stored values, so one short is
  // refused.
  EXPECT_EQ(osqp_update_A(work_.get(), A.data(), nullptr, static_cast<c_int>(A.size()) - 1),
            OSQP_DATA_VALIDATION_ERROR);
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  EXPECT_EQ(work_->info->status_val, OSQP_DATA_INVALID);
  ASSERT_EQ(osqp_update_A(work_.get(), A.data(), nullptr, static_cast<c_int>(A.size())), 0);
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  expect_optimal_for(qp_);

  std::vector<c_float> l = qp_.l;
  // Puts the lower bound one above the upper, for example l = 3 with u = 2, so no value fits the
  // row.
  l[0] = qp_.u[0] + 1.0;
  EXPECT_EQ(osqp_update_bounds(work_.get(), l.data(), qp_.u.data()), OSQP_DATA_VALIDATION_ERROR);
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  EXPECT_EQ(work_->info->status_val, OSQP_DATA_INVALID);
  ASSERT_EQ(osqp_update_bounds(work_.get(), qp_.l.data(), qp_.u.data()), 0);
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  expect_optimal_for(qp_);
}

TEST_F(Updates, ExplicitWarmStartAndRhoChange)
{
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  const std::vector<c_float> x(work_->solution->x, work_->solution->x + qp_.n);
  const std::vector<c_float> y(work_->solution->y, work_->solution->y + qp_.m);
  // A second workspace started from that solution needs one check only.
  SolverData other_data(qp_, true);
  Workspace other = setup_or_null(&other_data, quiet_settings(1e-5));
  ASSERT_TRUE(other);
  ASSERT_EQ(osqp_warm_start(other.get(), x.data(), y.data()), 0);
  ASSERT_EQ(osqp_solve(other.get()), 0);
  EXPECT_EQ(other->info->status_val, OSQP_SOLVED);
  EXPECT_EQ(other->info->iter, 25);
  // A new rho refactorises at once; the next solve still converges.
  const long factorisations = numeric(*work_);
  ASSERT_EQ(osqp_update_rho(work_.get(), 3.0), 0);
  // Counted before any solve, so the one extra factorisation happened inside the rho update.
  EXPECT_EQ(numeric(*work_), factorisations + 1);
  EXPECT_EQ(work_->settings->rho, 3.0);
  EXPECT_EQ(osqp_update_rho(work_.get(), -1.0), OSQP_DATA_VALIDATION_ERROR);
  // Unlike refused matrix or bound data, a refused rho does not block the solve.
  ASSERT_EQ(osqp_solve(work_.get()), 0);
  expect_optimal_for(qp_);
}

TEST(UpdatesDeterminism, SameSequenceGivesBitIdenticalResults)
{
  std::mt19937 rng(7);
  const DenseQp base = random_feasible_qp(rng, 25, 35, 0.3);
  // Each run builds its own data and workspace from base, so nothing carries over between the two.
  auto run = [&]()
  {
    SolverData data(base, true);
    Workspace work = setup_or_null(&data, quiet_settings());
    std::vector<double> trace;
    DenseQp qp = base;
    for (int step = 0; step < 20; ++step)
    {
      for (double& v : qp.q)
        v += 0.01 * std::sin(step + v);
      // Over 20 steps P grows by 1.001^20, about 2 percent, so every step brings new matrix
      // values.
      for (double& v : qp.P)
        v *= 1.001;
      const std::vector<c_float> P = data.P_values(qp);
      osqp_update_P(work.get(), P.data(), nullptr, static_cast<c_int>(P.size()));
      osqp_update_lin_cost(work.get(), qp.q.data());
      osqp_solve(work.get());
      // Each step adds the iteration count and 25 solution values, 26 entries, which makes 520 per
      // run.
      trace.push_back(static_cast<double>(work->info->iter));
      trace.insert(trace.end(), work->solution->x, work->solution->x + qp.n);
    }
    return trace;
  };
  const std::vector<double> first = run(), second = run();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t k = 0; k < first.size(); ++k)
    ASSERT_EQ(first[k], second[k]) << "entry " << k;
}

}  // namespace
