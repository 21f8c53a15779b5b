// Setup, cleanup, default settings and csc headers.
#include "clock.h"
#include "data_preparation.h"
#include "default_settings.h"
#include "solver_state.h"
#include "status.h"
#include "validate.h"
#include "verbose.h"

#include <osqp.h>

#include <cstdlib>
#include <new>

using namespace admm_qp;

namespace
{

// Gives each vector its length from s->n and s->m, which must already be set: n for quantities per
// variable, m for those per row, n + m for the KKT system. The storage of solution_x and
// solution_y is created here, so their addresses may only be taken afterwards.
void size_buffers(OSQPSolverState* s)
{
  const c_int n = s->n, m = s->m;
  s->q.assign(n, 0.0);
  s->l.assign(m, 0.0);
  s->u.assign(m, 0.0);
  init_scaling(n, m, &s->scaling);
  s->rho_vec.assign(m, 0.0);
  s->rho_inv_vec.assign(m, 0.0);
  s->row_kind.assign(m, RowKind::kInequality);
  for (auto* v : {&s->x, &s->x_prev, &s->Px, &s->Aty, &s->delta_x, &s->P_delta_x, &s->At_delta_y, &s->solution_x})
    v->assign(n, 0.0);
  for (auto* v :
       {&s->z, &s->z_prev, &s->y, &s->y_prev, &s->z_tilde, &s->Ax, &s->delta_y, &s->A_delta_x, &s->solution_y})
    v->assign(m, 0.0);
  s->kkt_rhs.assign(n + m, 0.0);
  s->kkt_sol.assign(n + m, 0.0);
}

// Copies the validated data into the state; the public data record points
// into the copies.
bool copy_data(const OSQPData& data, OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  s->n = data.n;
  s->m = data.m;
  s->vector_isa = choose_vector_isa();
  copy_csc(*data.P, &s->P_raw);
  copy_csc(*data.A, &s->A_raw);
  // Full copies give P and A the pattern and the value count of the raw matrices; scaling then
  // overwrites just the values in place.
  s->P = s->P_raw;
  s->A = s->A_raw;
  s->q_raw.assign(data.q, data.q + data.n);
  s->q_for_scaling = s->q_raw;
  s->l_raw.assign(data.l, data.l + data.m);
  s->u_raw.assign(data.u, data.u + data.m);
  // The headers borrow the arrays of P_raw and A_raw, so those vectors must not be reallocated
  // while the headers are in use.
  s->P_header = csc_matrix(s->n, s->n, s->P_raw.nnz(), s->P_raw.x.data(), s->P_raw.i.data(), s->P_raw.p.data());
  s->A_header = csc_matrix(s->m, s->n, s->A_raw.nnz(), s->A_raw.x.data(), s->A_raw.i.data(), s->A_raw.p.data());
  // If only one header was allocated, it stays in the state and osqp_cleanup releases it.
  if (s->P_header == nullptr || s->A_header == nullptr)
    return false;
  *work->data = OSQPData{s->n, s->m, s->P_header, s->A_header, s->q_raw.data(), s->l_raw.data(), s->u_raw.data()};
  size_buffers(s);
  return true;
}

OSQPWorkspace* allocate_workspace()
{
  OSQPWorkspace* work = new (std::nothrow) OSQPWorkspace{};
  if (work == nullptr)
    return nullptr;
  work->data = new (std::nothrow) OSQPData{};
  work->settings = new (std::nothrow) OSQPSettings{};
  work->solution = new (std::nothrow) OSQPSolution{};
  work->info = new (std::nothrow) OSQPInfo{};
  work->state = new (std::nothrow) OSQPSolverState{};
  // The allocations are checked together because osqp_cleanup copes with a partly filled
  // workspace: deleting a null pointer does nothing, and the state is tested before its headers
  // are touched.
  if (!work->data || !work->settings || !work->solution || !work->info || !work->state)
  {
    osqp_cleanup(work);
    return nullptr;
  }
  return work;
}

// Everything of the setup after validation. Returns 0 or an error code.
c_int build_workspace(const OSQPData& data, const OSQPSettings& settings, OSQPWorkspace* work)
{
  *work->settings = settings;
  // The iteration loop computes k % adaptive_rho_interval, so a zero would divide by zero. The
  // default goes into the workspace's copy; the caller's settings stay as they were.
  if (work->settings->adaptive_rho_interval == 0)
    work->settings->adaptive_rho_interval = kDefaultAdaptiveRhoInterval;
  if (!copy_data(data, work))
    return OSQP_MEM_ALLOC_ERROR;
  OSQPSolverState* s = work->state;
  // The public solution shares the state's buffers: osqp_solve writes its results into them in
  // place, and the pointers hold as long as the vectors are not reallocated.
  work->solution->x = s->solution_x.data();
  work->solution->y = s->solution_y.data();
  set_status(work->info, OSQP_UNSOLVED);
  // Runs last because it works on the copied data and settings. On failure the KKT object tells
  // whether the problem itself is to blame (non-convex) or the factorisation, and the two get
  // different error codes.
  if (!prepare_initial_data(work))
  {
    if (s->kkt.non_convex())
    {
      report_error("osqp_setup", "KKT matrix factorization. The problem seems to be non-convex");
      return OSQP_NONCVX_ERROR;
    }
    report_error("osqp_setup", "KKT matrix factorisation failed");
    return OSQP_LINSYS_SOLVER_INIT_ERROR;
  }
  return 0;
}

}  // namespace

extern "C"
{
  // Allocates the header alone; the three arrays remain the caller's and must outlive it. Memory
  // comes from malloc, so it has to be released with free, not delete. Returns null when memory
  // runs out.
  csc* csc_matrix(c_int m, c_int n, c_int nzmax, c_float* x, c_int* i, c_int* p)
  {
    csc* M = static_cast<csc*>(std::malloc(sizeof(csc)));
    if (M == nullptr)
      return nullptr;
    M->m = m;
    M->n = n;
    M->nzmax = nzmax;
    // By the CSparse convention -1 marks compressed columns; a triplet matrix would hold its entry
    // count here.
    M->nz = -1;
    M->x = x;
    M->i = i;
    M->p = p;
    return M;
  }

  void osqp_set_default_settings(OSQPSettings* s)
  {
    if (s == nullptr)
      return;
    s->rho = kDefaultRho;
    s->sigma = kDefaultSigma;
    s->scaling = kDefaultScalingIterations;
    s->adaptive_rho = 1;
    s->adaptive_rho_interval = kDefaultAdaptiveRhoInterval;
    s->adaptive_rho_tolerance = kDefaultAdaptiveRhoTolerance;
    s->adaptive_rho_fraction = kDefaultAdaptiveRhoFraction;
    s->max_iter = kDefaultMaxIter;
    s->eps_abs = kDefaultEpsAbs;
    s->eps_rel = kDefaultEpsRel;
    s->eps_prim_inf = kDefaultEpsPrimInf;
    s->eps_dual_inf = kDefaultEpsDualInf;
    s->alpha = kDefaultAlpha;
    s->linsys_solver = QDLDL_SOLVER;
    s->delta = kDefaultDelta;
    s->polish = 0;
    s->polish_refine_iter = kDefaultPolishRefineIter;
    s->verbose = 1;
    s->scaled_termination = 0;
    s->check_termination = kDefaultCheckTermination;
    s->warm_start = 1;
    // Zero means no limit: the iteration loop looks at the clock only for a positive value.
    s->time_limit = 0.0;
  }

  // Validates, allocates, builds, and publishes the workspace as the last step. *workp is nulled
  // before the first check on the data, so after a later failure the caller holds null and has
  // nothing to clean up.
  c_int osqp_setup(OSQPWorkspace** workp, const OSQPData* data, const OSQPSettings* settings)
  {
    if (workp == nullptr)
    {
      report_error("osqp_setup", "no place for the workspace");
      return OSQP_DATA_VALIDATION_ERROR;
    }
    *workp = nullptr;
    // Taken before validation, so setup_time includes the checks.
    const auto start = std::chrono::steady_clock::now();
    if (!data_is_valid(data))
      return OSQP_DATA_VALIDATION_ERROR;
    if (!settings_are_valid(settings))
      return OSQP_SETTINGS_VALIDATION_ERROR;
    OSQPWorkspace* work = allocate_workspace();
    if (work == nullptr)
      return OSQP_MEM_ALLOC_ERROR;
    // Starts as the memory error so that the catch block below needs only to report: when
    // build_workspace throws, the assignment never happens and this value is returned.
    c_int code = OSQP_MEM_ALLOC_ERROR;
    try
    {  // std::vector may report exhausted memory by an exception
      code = build_workspace(*data, *settings, work);
    }
    catch (const std::bad_alloc&)
    {
      report_error("osqp_setup", "out of memory");
    }
    if (code != 0)
    {
      osqp_cleanup(work);
      return code;
    }
    work->info->setup_time = seconds_since(start);
    // Kept for the first solve, whose run_time includes the setup; record_times then zeroes it so
    // that later solves do not count it again.
    work->state->pending_setup_time = work->info->setup_time;
    if (work->settings->verbose)
      print_setup_banner(*work);
    *workp = work;
    return 0;
  }

  // Also serves the failure paths of the setup, hence the tolerance for null and for a partly
  // built workspace.
  c_int osqp_cleanup(OSQPWorkspace* work)
  {
    if (work == nullptr)
      return 0;
    if (work->state != nullptr)
    {
      // The headers were obtained with malloc and the state holds the pointers to them, so they
      // are freed before the state is deleted. Their arrays belong to the state's vectors and go
      // with it.
      std::free(work->state->P_header);
      std::free(work->state->A_header);
    }
    delete work->state;
    delete work->info;
    delete work->solution;
    delete work->settings;
    delete work->data;
    delete work;
    return 0;
  }

}  // extern "C"
