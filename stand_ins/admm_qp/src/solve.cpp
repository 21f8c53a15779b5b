// osqp_solve: bring the data up to date, start from the warm-start point,
// iterate, store the outcome.
#include "admm_steps.h"
#include "clock.h"
#include "data_preparation.h"
#include "default_settings.h"
#include "infeasibility.h"
#include "residuals.h"
#include "rho.h"
#include "solver_state.h"
#include "status.h"
#include "termination.h"
#include "validate.h"
#include "verbose.h"

#include <osqp.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace admm_qp;

namespace
{

void reset_info(OSQPInfo* info)
{
  info->iter = 0;
  info->status_polish = 0;
  info->rho_updates = 0;
  info->polish_time = 0.0;
  set_status(info, OSQP_UNSOLVED);
}

// The iterates of the last solve are the starting point as they are (scaled,
// whatever updates came since); without warm start every solve starts at 0.
void start_iterates(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  if (work->settings->warm_start)
    return;
  std::fill(s->x.begin(), s->x.end(), 0.0);
  std::fill(s->z.begin(), s->z.end(), 0.0);
  std::fill(s->y.begin(), s->y.end(), 0.0);
}

bool is_check_iteration(c_int k, const OSQPSettings& st)
{
  return st.check_termination > 0 && k % st.check_termination == 0;
}

// After the last iteration: the exact tests if the last iteration did not
// run them, then the relaxed ones.
c_int status_at_iteration_limit(OSQPWorkspace* work, bool checked)
{
  OSQPSolverState* s = work->state;
  compute_products(s);
  if (!checked)
  {
    const c_int status = termination_status(work, compute_residuals(*s, *work->settings, 1.0), 1.0);
    if (status != OSQP_UNSOLVED)
      return status;
  }
  const Residuals r = compute_residuals(*s, *work->settings, kInaccurateFactor);
  const c_int status = termination_status(work, r, kInaccurateFactor);
  return status == OSQP_UNSOLVED ? OSQP_MAX_ITER_REACHED : status;
}

// The ADMM loop. Residuals are only formed where a termination check, a
// log line or a rho estimate needs them.
c_int run_iterations(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  const OSQPSettings& st = *work->settings;
  bool check = false;
  for (c_int k = 1; k <= st.max_iter; ++k)
  {
    admm_iteration(s, st.sigma, st.alpha);
    work->info->iter = k;
    check = is_check_iteration(k, st);
    const bool log = st.verbose && (k == 1 || check);
    const bool adapt = st.adaptive_rho && k % st.adaptive_rho_interval == 0;
    if (!check && !log && !adapt)
      continue;
    compute_products(s);
    const Residuals r = compute_residuals(*s, st, 1.0);
    if (log)
      print_iteration(k, objective_value(*s), r, s->rho);
    if (check)
    {
      const c_int status = termination_status(work, r, 1.0);
      if (status != OSQP_UNSOLVED)
        return status;
      if (st.time_limit > 0.0 && seconds_since(s->solve_start) > st.time_limit)
        return OSQP_TIME_LIMIT_REACHED;
    }
    if (adapt && !adapt_rho(work))
      return OSQP_NON_CVX;
  }
  return status_at_iteration_limit(work, check);
}

void store_no_solution(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  const c_float nan = std::numeric_limits<c_float>::quiet_NaN();
  std::fill(s->solution_x.begin(), s->solution_x.end(), nan);
  std::fill(s->solution_y.begin(), s->solution_y.end(), nan);
  OSQPInfo* info = work->info;
  info->pri_res = info->dua_res = nan;
  const c_int status = info->status_val;
  if (status == OSQP_PRIMAL_INFEASIBLE || status == OSQP_PRIMAL_INFEASIBLE_INACCURATE)
    info->obj_val = std::numeric_limits<c_float>::infinity();
  else if (status == OSQP_DUAL_INFEASIBLE || status == OSQP_DUAL_INFEASIBLE_INACCURATE)
    info->obj_val = -std::numeric_limits<c_float>::infinity();
  else
    info->obj_val = nan;
  // The iterates of a failed run are no starting point: the next solve
  // starts cold. Rejected data leave the iterates alone.
  if (status != OSQP_DATA_INVALID)
  {
    std::fill(s->x.begin(), s->x.end(), 0.0);
    std::fill(s->z.begin(), s->z.end(), 0.0);
    std::fill(s->y.begin(), s->y.end(), 0.0);
  }
}

// Unscaled solution x = D x~, y = E y~ / c.
void store_solution(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  const Scaling& sc = s->scaling;
  for (c_int j = 0; j < s->n; ++j)
    s->solution_x[j] = sc.D[j] * s->x[j];
  for (c_int i = 0; i < s->m; ++i)
    s->solution_y[i] = sc.c_inv * (sc.E[i] * s->y[i]);
  compute_products(s);
  const Residuals r = compute_residuals(*s, *work->settings, 1.0);
  work->info->pri_res = r.prim;
  work->info->dua_res = r.dual;
  work->info->obj_val = objective_value(*s);
}

bool solution_is_finite(const OSQPSolverState& s)
{
  const auto finite = [](c_float v) { return std::isfinite(v); };
  return std::all_of(s.solution_x.begin(), s.solution_x.end(), finite) &&
         std::all_of(s.solution_y.begin(), s.solution_y.end(), finite);
}

void finish_solve(OSQPWorkspace* work, c_int status)
{
  set_status(work->info, status);
  if (status_has_no_solution(status))
  {
    store_no_solution(work);
    return;
  }
  store_solution(work);
  // Data near the end of the double range (a linear cost of 1e300, say) can
  // leave scaled iterates that pass the tests but overflow when unscaled: a
  // solution that is not finite is never reported as one.
  if (!solution_is_finite(*work->state))
  {
    set_status(work->info, OSQP_NON_CVX);
    store_no_solution(work);
  }
}

void record_times(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  OSQPInfo* info = work->info;
  info->solve_time = seconds_since(s->solve_start);
  info->run_time = s->pending_setup_time + info->update_time + info->solve_time;
  s->pending_setup_time = 0.0;
  s->clear_update_time = true;
}

}  // namespace

extern "C" c_int osqp_solve(OSQPWorkspace* work)
{
  if (work == nullptr || work->state == nullptr)
  {
    report_error("osqp_solve", "workspace not initialised");
    return OSQP_WORKSPACE_NOT_INIT_ERROR;
  }
  OSQPSolverState* s = work->state;
  s->solve_start = std::chrono::steady_clock::now();
  if (s->clear_update_time)
    work->info->update_time = 0.0;  // no update since the last solve
  reset_info(work->info);
  const bool verbose = work->settings->verbose != 0;
  if (s->flags.any_invalid())
  {
    finish_solve(work, OSQP_DATA_INVALID);
  }
  else if (!prepare_for_solve(work))
  {
    report_error("osqp_solve", s->kkt.non_convex()
                                   ? "new KKT matrix is not quasi-definite (P not positive semidefinite)"
                                   : "KKT matrix factorisation failed");
    finish_solve(work, OSQP_NON_CVX);
  }
  else
  {
    start_iterates(work);
    if (verbose)
      print_iteration_header();
    finish_solve(work, run_iterations(work));
  }
  ++s->solves;
  record_times(work);
  if (verbose)
    print_summary(*work->info);
  return 0;
}
