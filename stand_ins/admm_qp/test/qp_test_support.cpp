/*
 * Builds small dense QPs, hands them to the solver in compressed-column form and judges the
 * answers with plain dense loops. A DenseQp is filled by hand or at random, SolverData converts it
 * and owns the arrays, and setup_or_null turns that into a workspace. The value methods of
 * SolverData later feed changed numbers into the same sparsity pattern. Answers are checked
 * through the optimality residuals or against a dense KKT solve.
 */
#include "qp_test_support.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qp_test
{

// Both bounds start at zero, so until the caller sets them each row demands (A x)_r = 0.
DenseQp make_qp(int n, int m)
{
  DenseQp qp;
  qp.n = n;
  qp.m = m;
  qp.P.assign(n * n, 0.0);
  qp.A.assign(m * n, 0.0);
  qp.q.assign(n, 0.0);
  qp.l.assign(m, 0.0);
  qp.u.assign(m, 0.0);
  return qp;
}

namespace
{

// Walks column by column, as the format requires, and closes each column by appending the running
// entry count to p. For P = [4 1; 1 2] with upper_only the result is p = {0, 1, 3}, i = {0, 0, 1},
// x = {4, 1, 2}.
template <typename Entry>
void to_csc(int rows, int cols, Entry entry, bool upper_only, bool keep_zeros, std::vector<c_int>* p,
            std::vector<c_int>* i, std::vector<c_float>* x)
{
  p->assign(1, 0);
  i->clear();
  x->clear();
  for (int c = 0; c < cols; ++c)
  {
    for (int r = 0; r < rows; ++r)
    {
      if (upper_only && r > c)
        continue;
      const double v = entry(r, c);
      // Keeping zeros reserves their places in the pattern, so a later value update can make them
      // non-zero.
      if (v == 0.0 && !keep_zeros)
        continue;
      i->push_back(r);
      x->push_back(v);
    }
    p->push_back(static_cast<c_int>(i->size()));
  }
}

}  // namespace

SolverData::SolverData(const DenseQp& qp, bool keep_zeros)
{
  to_csc(
      qp.n, qp.n, [&](int r, int c) { return qp.p(r, c); }, true, keep_zeros, &Pp_, &Pi_, &Px_);
  to_csc(
      qp.m, qp.n, [&](int r, int c) { return qp.a(r, c); }, false, keep_zeros, &Ap_, &Ai_, &Ax_);
  q_ = qp.q;
  l_ = qp.l;
  u_ = qp.u;
  // The csc headers point into the member vectors, which must therefore not be resized from here
  // on.
  P_ = csc_matrix(qp.n, qp.n, static_cast<c_int>(Px_.size()), Px_.data(), Pi_.data(), Pp_.data());
  A_ = csc_matrix(qp.m, qp.n, static_cast<c_int>(Ax_.size()), Ax_.data(), Ai_.data(), Ap_.data());
  data_ = OSQPData{qp.n, qp.m, P_, A_, q_.data(), l_.data(), u_.data()};
}

// Frees the two headers only; the arrays they point to belong to the vectors.
SolverData::~SolverData()
{
  std::free(P_);
  std::free(A_);
}

// Follows the pattern stored at construction, not the non-zeros of the given qp, so the values
// line up with the solver's entries. An entry that has become zero is still emitted, and one
// outside the pattern is dropped. The qp must have the dimensions used at construction.
std::vector<c_float> SolverData::P_values(const DenseQp& qp) const
{
  std::vector<c_float> v;
  for (int c = 0; c < qp.n; ++c)
    for (c_int k = Pp_[c]; k < Pp_[c + 1]; ++k)
      v.push_back(qp.p(static_cast<int>(Pi_[k]), c));
  return v;
}

std::vector<c_float> SolverData::A_values(const DenseQp& qp) const
{
  std::vector<c_float> v;
  for (int c = 0; c < qp.n; ++c)
    for (c_int k = Ap_[c]; k < Ap_[c + 1]; ++k)
      v.push_back(qp.a(static_cast<int>(Ai_[k]), c));
  return v;
}

OSQPSettings quiet_settings(double eps)
{
  OSQPSettings s;
  osqp_set_default_settings(&s);
  s.verbose = 0;
  s.eps_abs = eps;
  s.eps_rel = eps;
  return s;
}

Optimality check_optimality(const DenseQp& qp, const double* x, const double* y)
{
  Optimality o;
  std::vector<double> Ax(qp.m, 0.0), grad(qp.n, 0.0);
  for (int r = 0; r < qp.m; ++r)
    for (int c = 0; c < qp.n; ++c)
      Ax[r] += qp.a(r, c) * x[c];
  for (int r = 0; r < qp.n; ++r)
  {
    grad[r] = qp.q[r];
    for (int c = 0; c < qp.n; ++c)
      grad[r] += qp.p(r, c) * x[c];
    // At this point grad[r] is q_r + (P x)_r, so the difference is (P x)_r; this must run before
    // A'y is added below. With P = 2, q = -4, x = 3, grad is 2 and the objective is 0.5 * 6 * 3 -
    // 12 = -3.
    o.objective += 0.5 * (grad[r] - qp.q[r]) * x[r] + qp.q[r] * x[r];
  }
  for (int r = 0; r < qp.m; ++r)
  {
    for (int c = 0; c < qp.n; ++c)
      grad[c] += qp.a(r, c) * y[r];
    o.primal = std::max({o.primal, qp.l[r] - Ax[r], Ax[r] - qp.u[r]});
    // A multiplier pushing against an infinite bound must vanish.
    const double upper_gap = qp.u[r] >= OSQP_INFTY ? 1.0 : std::fabs(qp.u[r] - Ax[r]);
    const double lower_gap = qp.l[r] <= -OSQP_INFTY ? 1.0 : std::fabs(Ax[r] - qp.l[r]);
    // A positive multiplier belongs to the upper bound, a negative one to the lower. For y = 0.5,
    // u = 3 and (A x)_r = 2.8 the product is 0.1.
    if (y[r] > 0.0)
      o.complementarity = std::max(o.complementarity, y[r] * upper_gap);
    if (y[r] < 0.0)
      o.complementarity = std::max(o.complementarity, -y[r] * lower_gap);
  }
  for (double g : grad)
    o.dual = std::max(o.dual, std::fabs(g));
  return o;
}

// The order of the random draws decides the problem a seed gives, so reordering them changes the
// test cases.
DenseQp random_feasible_qp(std::mt19937& rng, int n, int m, double density)
{
  std::uniform_real_distribution<double> uni(-1.0, 1.0), pos(0.1, 2.0), coin(0.0, 1.0);
  DenseQp qp = make_qp(n, m);
  // M has about n/2 rows, so M'M alone is rank deficient for n > 1; the diagonal term of 0.001 to
  // 0.02 makes P positive definite.
  const int k = std::max(1, n / 2);
  std::vector<double> M(k * n, 0.0);
  for (double& v : M)
    if (coin(rng) < density)
      v = uni(rng);
  for (int r = 0; r < n; ++r)
  {
    for (int c = 0; c < n; ++c)
    {
      double s = 0.0;
      for (int t = 0; t < k; ++t)
        s += M[t * n + r] * M[t * n + c];
      qp.p(r, c) = s;
    }
    qp.p(r, r) += 1e-2 * pos(rng);
    qp.q[r] = uni(rng);
  }
  std::vector<double> x0(n);
  for (double& v : x0)
    v = uni(rng);
  for (int r = 0; r < m; ++r)
  {
    bool empty = true;
    for (int c = 0; c < n; ++c)
      if (coin(rng) < density)
        qp.a(r, c) = uni(rng), empty = false;
    // No row stays empty. The modulo keeps the column in range when m exceeds n: row 4 with n = 3
    // gets its 1 in column 1.
    if (empty)
      qp.a(r, r % n) = 1.0;
    double ax = 0.0;
    for (int c = 0; c < n; ++c)
      ax += qp.a(r, c) * x0[c];
    // About 15% of rows are equalities, 15% have only an upper bound, 10% only a lower, 5% are
    // free and 55% have both. Finite bounds of inequality rows lie at least 0.1 from A x0, so x0
    // satisfies them all.
    const double kind = coin(rng);
    if (kind < 0.15)
    {
      qp.l[r] = qp.u[r] = ax;  // equality
    }
    else if (kind < 0.3)
    {
      qp.l[r] = -OSQP_INFTY;
      qp.u[r] = ax + pos(rng);
    }
    else if (kind < 0.4)
    {
      qp.l[r] = ax - pos(rng);
      qp.u[r] = OSQP_INFTY;
    }
    else if (kind < 0.45)
    {
      qp.l[r] = -OSQP_INFTY;
      qp.u[r] = OSQP_INFTY;
    }
    else
    {
      qp.l[r] = ax - pos(rng);
      qp.u[r] = ax + pos(rng);
    }
  }
  return qp;
}

// Solves the KKT system [P A'; A 0] [x; y] = [-q; l] and returns x followed by y, n + m values.
// Only l is read as the right-hand side, so u is assumed equal to it.
std::vector<double> solve_equality_qp(const DenseQp& qp)
{
  const int n = qp.n, m = qp.m;
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(n + m, n + m);
  Eigen::VectorXd b(n + m);
  for (int r = 0; r < n; ++r)
  {
    for (int c = 0; c < n; ++c)
      K(r, c) = qp.p(r, c);
    b(r) = -qp.q[r];
  }
  for (int r = 0; r < m; ++r)
  {
    for (int c = 0; c < n; ++c)
      K(n + r, c) = K(c, n + r) = qp.a(r, c);
    b(n + r) = qp.l[r];
  }
  const Eigen::VectorXd sol = K.fullPivLu().solve(b);
  return std::vector<double>(sol.data(), sol.data() + n + m);
}

// A non-zero setup code gives an empty pointer, which the caller must test before use.
Workspace setup_or_null(SolverData* data, const OSQPSettings& settings)
{
  OSQPWorkspace* work = nullptr;
  if (osqp_setup(&work, data->data(), &settings) != 0)
    return Workspace();
  return Workspace(work);
}

}  // namespace qp_test
