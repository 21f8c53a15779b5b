// MPC-shaped problems: random stable linear dynamics as equality rows, box
// bounds on states and inputs, quadratic tracking cost, horizons 10 to 50.
// Every one is feasible (zero inputs keep the states inside their box), so
// any infeasibility status is a false claim. The iteration counts are
// printed for the record.
#include "qp_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace qp_test;

namespace
{

constexpr int kStates = 4, kInputs = 2;

struct MpcShape
{
  int horizon;
  bool linear_cost;  // a reference to track (q != 0) or regulation to 0
};

// Variables x_0..x_N (kStates each), then u_0..u_{N-1} (kInputs each).
DenseQp random_mpc_qp(std::mt19937& rng, const MpcShape& shape)
{
  const int N = shape.horizon, nx = kStates * (N + 1), n = nx + kInputs * N;
  const int m = nx + n;  // dynamics (and initial state), then boxes
  DenseQp qp = make_qp(n, m);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), weight(0.1, 10.0);
  // Dynamics with ||A||_inf = 0.95: the states shrink under zero inputs.
  double a[kStates][kStates], b[kStates][kInputs];
  for (int i = 0; i < kStates; ++i)
  {
    double row = 0.0;
    for (int j = 0; j < kStates; ++j)
      row += std::fabs(a[i][j] = unit(rng));
    for (int j = 0; j < kStates; ++j)
      a[i][j] *= 0.95 / row;
    for (int j = 0; j < kInputs; ++j)
      b[i][j] = unit(rng);
  }
  for (int i = 0; i < kStates; ++i)
  {
    qp.a(i, i) = 1.0;
    qp.l[i] = qp.u[i] = 2.0 * unit(rng);  // initial state inside the box [-5, 5]
  }
  for (int k = 0; k < N; ++k)
  {
    for (int i = 0; i < kStates; ++i)
    {
      const int row = kStates * (k + 1) + i;  // x_{k+1} - A x_k - B u_k = 0
      qp.a(row, kStates * (k + 1) + i) = 1.0;
      for (int j = 0; j < kStates; ++j)
        qp.a(row, kStates * k + j) = -a[i][j];
      for (int j = 0; j < kInputs; ++j)
        qp.a(row, nx + kInputs * k + j) = -b[i][j];
    }
  }
  for (int v = 0; v < n; ++v)
  {
    qp.a(nx + v, v) = 1.0;
    qp.l[nx + v] = v < nx ? -5.0 : -1.0;
    qp.u[nx + v] = v < nx ? 5.0 : 1.0;
  }
  const double state_weight[kStates] = {weight(rng), weight(rng), weight(rng), weight(rng)};
  for (int v = 0; v < n; ++v)
  {
    qp.p(v, v) = v < nx ? state_weight[v % kStates] : 0.1 * weight(rng);
    if (shape.linear_cost && v < nx)
      qp.q[v] = -qp.p(v, v) * 3.0 * unit(rng);  // reference 3 * unit
  }
  return qp;
}

class MpcProblems : public testing::TestWithParam<MpcShape>
{
};

TEST_P(MpcProblems, AllSolvedNoneCalledInfeasible)
{
  const MpcShape shape = GetParam();
  std::mt19937 rng(1000 + shape.horizon + (shape.linear_cost ? 1 : 0));
  constexpr int kProblems = 8;
  long iterations = 0;
  c_int most = 0;
  for (int p = 0; p < kProblems; ++p)
  {
    SCOPED_TRACE("problem " + std::to_string(p));
    const DenseQp qp = random_mpc_qp(rng, shape);
    SolverData data(qp);
    Workspace work = setup_or_null(&data, quiet_settings());
    ASSERT_TRUE(work);
    ASSERT_EQ(osqp_solve(work.get()), 0);
    EXPECT_EQ(work->info->status_val, OSQP_SOLVED) << work->info->status;
    const Optimality o = check_optimality(qp, work->solution->x, work->solution->y);
    EXPECT_LE(o.primal, 1e-2);
    iterations += work->info->iter;
    most = std::max(most, work->info->iter);
  }
  std::printf("MPC-shaped, horizon %d, %s: mean iterations %.1f, most %lld\n", shape.horizon,
              shape.linear_cost ? "tracking" : "regulation", static_cast<double>(iterations) / kProblems, most);
}

INSTANTIATE_TEST_SUITE_P(Horizons, MpcProblems,
                         testing::Values(MpcShape{10, false}, MpcShape{10, true}, MpcShape{20, true},
                                         MpcShape{35, false}, MpcShape{50, true}, MpcShape{50, false}),
                         [](const testing::TestParamInfo<MpcShape>& info) {
                           return "N" + std::to_string(info.param.horizon) +
                                  (info.param.linear_cost ? "_tracking" : "_regulation");
                         });

}  // namespace
