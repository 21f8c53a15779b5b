// Helpers of the solver tests: dense problem descriptions turned into the
// solver's compressed-column data, and the optimality conditions of a
// returned point checked in dense arithmetic, independent of the solver.
#pragma once

#include <osqp.h>

#include <memory>
#include <random>
#include <vector>

namespace qp_test
{

struct DenseQp
{
  int n = 0, m = 0;
  std::vector<double> P;  // n x n, row-major, symmetric
  std::vector<double> A;  // m x n, row-major
  std::vector<double> q, l, u;

  double& p(int i, int j) { return P[i * n + j]; }
  double& a(int i, int j) { return A[i * n + j]; }
  double p(int i, int j) const { return P[i * n + j]; }
  double a(int i, int j) const { return A[i * n + j]; }
};

DenseQp make_qp(int n, int m);

// Owns the compressed-column arrays of a dense problem (upper triangle of P;
// entries that are zero are left out unless keep_zeros).
class SolverData
{
public:
  explicit SolverData(const DenseQp& qp, bool keep_zeros = false);
  ~SolverData();
  SolverData(const SolverData&) = delete;
  SolverData& operator=(const SolverData&) = delete;

  OSQPData* data() { return &data_; }
  // Values in compressed-column order for the update calls.
  std::vector<c_float> P_values(const DenseQp& qp) const;
  std::vector<c_float> A_values(const DenseQp& qp) const;

private:
  std::vector<c_int> Pp_, Pi_, Ap_, Ai_;
  std::vector<c_float> Px_, Ax_;
  std::vector<c_float> q_, l_, u_;
  csc* P_ = nullptr;
  csc* A_ = nullptr;
  OSQPData data_{};
};

// Default settings with the output off, or with tighter tolerances.
OSQPSettings quiet_settings(double eps = 1e-3);

struct Optimality
{
  double primal = 0.0;           // max violation of l <= A x <= u
  double dual = 0.0;             // ||P x + q + A'y||_inf
  double complementarity = 0.0;  // max |y_i| * distance of (Ax)_i to the bound y_i points at (1 if infinite)
  double objective = 0.0;
};

Optimality check_optimality(const DenseQp& qp, const double* x, const double* y);

// A random convex QP with a known feasible point: P = M'M + diag, A with
// about density of its entries non-zero, a mix of inequality, equality,
// one-sided and free rows.
DenseQp random_feasible_qp(std::mt19937& rng, int n, int m, double density);

// Solves P x = -q, A x = b (all rows equalities) densely.
std::vector<double> solve_equality_qp(const DenseQp& qp);

struct WorkspaceDeleter
{
  void operator()(OSQPWorkspace* w) const { osqp_cleanup(w); }
};
using Workspace = std::unique_ptr<OSQPWorkspace, WorkspaceDeleter>;

// Sets up (expecting success) and returns the workspace.
Workspace setup_or_null(SolverData* data, const OSQPSettings& settings);

}  // namespace qp_test
