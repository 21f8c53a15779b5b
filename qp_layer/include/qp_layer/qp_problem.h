// One sparse convex QP and its solver workspace:
//
//     minimise 1/2 x'P x + q'x   subject to   l <= A x <= u
//
// with n_ variables and m_ constraint rows. The first solve sets the solver
// up with default settings; every later solve pushes the new values of A,
// the bounds, P and q (in this order) into the same workspace, so the
// sparsity of A_ and P_ must not change after the first solve (see
// sparse_matrix.h). P_ holds the upper triangle only (row <= column).
//
// One implementation serves both controller families: NMPC::QPProblem and
// MPC::QPProblem (and their SparseMatrix, SparseMatrixElement) are this
// template.
#pragma once

#include <qp_layer/sparse_matrix.h>

#include <osqp.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace qp_layer
{

// The solver settings a user may choose; everything else stays at the
// solver's defaults.
struct SolverSettings
{
  bool verbose;    // banner, iteration log and summary on standard output
  int max_iter;    // iterations per solve
  double eps_abs;  // absolute and relative tolerances of the termination test
  double eps_rel;
  bool warm_start;  // each solve starts from the previous solution
};

// The solver's own defaults (what a problem uses unless told otherwise).
inline SolverSettings defaultSolverSettings()
{
  OSQPSettings s;
  osqp_set_default_settings(&s);
  return {s.verbose != 0, static_cast<int>(s.max_iter), static_cast<double>(s.eps_abs), static_cast<double>(s.eps_rel),
          s.warm_start != 0};
}

template <typename T>
class QPProblem
{
public:
  QPProblem() = default;

  ~QPProblem()
  {
    if (osqp_workspace_ != nullptr)
      osqp_cleanup(osqp_workspace_);
    std::free(osqp_settings_);
    std::free(osqp_data_);
  }

  // A copy holds the same problem data but no solver state: it sets itself
  // up on its own first solve. (A workspace belongs to one problem.)
  QPProblem(const QPProblem& other)
      : n_(other.n_),
        m_(other.m_),
        A_(other.A_),
        l_(other.l_),
        u_(other.u_),
        P_(other.P_),
        q_(other.q_),
        settings_(other.settings_)
  {
  }
  QPProblem& operator=(const QPProblem& other)
  {
    if (this != &other)
    {
      QPProblem copy(other);
      swap(copy);
    }
    return *this;
  }

  // n variables, m constraint rows; empties both matrices and zeroes the
  // bounds and the linear cost. The workspace (if set up) is kept.
  void initialize(int n, int m)
  {
    n_ = n;
    m_ = m;
    A_.initialize(m, n);
    l_.assign(m, T(0));
    u_.assign(m, T(0));
    P_.initialize(n, n);
    q_.assign(n, T(0));
  }

  // Settings for this problem's solver; taken into a set-up workspace at once.
  void setSolverSettings(const SolverSettings& settings)
  {
    settings_ = settings;
    if (osqp_workspace_ != nullptr)
      applyToWorkspace();
  }
  const SolverSettings& solverSettings() const { return settings_; }

  // Hands the problem to the solver and solves it. *error_code receives the
  // solver's return value: 0 when it ran (whatever its status: solved,
  // iteration limit, infeasible with NaN values), non-zero otherwise. The
  // returned record (x: n_ values) belongs to the workspace and is valid
  // until the next solve or destruction. Null if the setup failed; the next
  // solve tries the setup again.
  OSQPSolution* solve(int* error_code)
  {
    int local_code = 0;
    if (error_code == nullptr)
      error_code = &local_code;
    if (osqp_workspace_ == nullptr)
    {
      const c_int code = setUp();
      if (code != 0 || osqp_workspace_ == nullptr)
      {
        *error_code = code != 0 ? static_cast<int>(code) : static_cast<int>(OSQP_WORKSPACE_NOT_INIT_ERROR);
        return nullptr;
      }
    }
    else
    {
      pushNewValues();
    }
    *error_code = static_cast<int>(osqp_solve(osqp_workspace_));
    return osqp_workspace_->solution;
  }

  OSQPWorkspace* osqp_workspace_ = nullptr;
  OSQPSettings* osqp_settings_ = nullptr;
  OSQPData* osqp_data_ = nullptr;
  int n_ = 0;
  int m_ = 0;
  SparseMatrix<T> A_;
  std::vector<T> l_;
  std::vector<T> u_;
  SparseMatrix<T> P_;
  std::vector<T> q_;

private:
  // First solve: settings and data records, default settings, setup (which
  // copies the data). A failed setup leaves no workspace behind.
  c_int setUp()
  {
    if (osqp_settings_ == nullptr)
      osqp_settings_ = static_cast<OSQPSettings*>(std::calloc(1, sizeof(OSQPSettings)));
    if (osqp_data_ == nullptr)
      osqp_data_ = static_cast<OSQPData*>(std::calloc(1, sizeof(OSQPData)));
    if (osqp_settings_ == nullptr || osqp_data_ == nullptr)
      return OSQP_MEM_ALLOC_ERROR;
    osqp_data_->n = n_;
    osqp_data_->m = m_;
    osqp_data_->A = A_.toOSQPCSC();
    osqp_data_->l = l_.data();
    osqp_data_->u = u_.data();
    osqp_data_->P = P_.toOSQPCSC();
    osqp_data_->q = q_.data();
    osqp_set_default_settings(osqp_settings_);
    osqp_settings_->verbose = settings_.verbose ? 1 : 0;
    osqp_settings_->max_iter = settings_.max_iter;
    osqp_settings_->eps_abs = settings_.eps_abs;
    osqp_settings_->eps_rel = settings_.eps_rel;
    osqp_settings_->warm_start = settings_.warm_start ? 1 : 0;
    const c_int code = osqp_setup(&osqp_workspace_, osqp_data_, osqp_settings_);
    if (code != 0 && osqp_workspace_ != nullptr)
    {
      osqp_cleanup(osqp_workspace_);
      osqp_workspace_ = nullptr;
    }
    return code;
  }

  // Later solves: values only, in compressed-column order.
  void pushNewValues()
  {
    const csc* A = A_.toOSQPCSC();
    osqp_update_A(osqp_workspace_, A->x, nullptr, A->nzmax);
    osqp_update_bounds(osqp_workspace_, l_.data(), u_.data());
    const csc* P = P_.toOSQPCSC();
    osqp_update_P(osqp_workspace_, P->x, nullptr, P->nzmax);
    osqp_update_lin_cost(osqp_workspace_, q_.data());
  }

  void applyToWorkspace()
  {
    osqp_update_verbose(osqp_workspace_, settings_.verbose ? 1 : 0);
    osqp_update_max_iter(osqp_workspace_, settings_.max_iter);
    osqp_update_eps_abs(osqp_workspace_, settings_.eps_abs);
    osqp_update_eps_rel(osqp_workspace_, settings_.eps_rel);
    osqp_update_warm_start(osqp_workspace_, settings_.warm_start ? 1 : 0);
  }

  SolverSettings settings_ = defaultSolverSettings();

  void swap(QPProblem& other)
  {
    std::swap(osqp_workspace_, other.osqp_workspace_);
    std::swap(osqp_settings_, other.osqp_settings_);
    std::swap(osqp_data_, other.osqp_data_);
    std::swap(n_, other.n_);
    std::swap(m_, other.m_);
    std::swap(A_, other.A_);
    std::swap(l_, other.l_);
    std::swap(u_, other.u_);
    std::swap(P_, other.P_);
    std::swap(q_, other.q_);
    std::swap(settings_, other.settings_);
  }
};

}  // namespace qp_layer

// Both controller families use the one implementation under their own names.
namespace NMPC
{
using qp_layer::QPProblem;
using qp_layer::SparseMatrix;
using qp_layer::SparseMatrixElement;
}  // namespace NMPC

namespace MPC
{
using qp_layer::QPProblem;
using qp_layer::SparseMatrix;
using qp_layer::SparseMatrixElement;
}  // namespace MPC
