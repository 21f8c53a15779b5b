// Warm starts and setting changes between solves.
#include "data_preparation.h"
#include "rho.h"
#include "solver_state.h"
#include "validate.h"
#include "vector_ops.h"

#include <osqp.h>

#include <algorithm>
#include <cmath>

using namespace admm_qp;

namespace
{

// Runs first in each entry point that touches the workspace, since everything after it
// dereferences work->state.
bool workspace_ready(const OSQPWorkspace* work, const char* caller)
{
  if (work != nullptr && work->state != nullptr)
    return true;
  report_error(caller, "workspace not initialised");
  return false;
}

// Prints the message and supplies the return code, so a refusal fits in one return statement
// before anything has been stored.
c_int rejected(const char* caller, const char* message)
{
  report_error(caller, message);
  return OSQP_DATA_VALIDATION_ERROR;
}

}  // namespace

extern "C"
{
  // Takes x in unscaled units. A refused x leaves the iterates and the warm_start setting as they
  // were.
  c_int osqp_warm_start_x(OSQPWorkspace* work, const c_float* x)
  {
    if (!workspace_ready(work, "osqp_warm_start_x"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    OSQPSolverState* s = work->state;
    if (x == nullptr || !all_finite(x, s->n))
      return rejected("osqp_warm_start_x", "x missing or not finite");
    // An earlier matrix update may have left the scaling stale; D_inv and the scaled A used below
    // must belong to the current data. With D_inv[j] = 2, a given x[j] of 3 is stored as 6.
    bring_scaling_up_to_date(work);
    for (c_int j = 0; j < s->n; ++j)
      s->x[j] = s->scaling.D_inv[j] * x[j];
    // z has to follow x, otherwise the next solve would start from a pair that does not satisfy z
    // = A x.
    multiply(s->A, s->x.data(), s->z.data());  // z~ = A~ x~
    work->settings->warm_start = 1;
    return 0;
  }

  // Without rows y may be null: the loop does nothing, yet warm_start is still switched on.
  c_int osqp_warm_start_y(OSQPWorkspace* work, const c_float* y)
  {
    if (!workspace_ready(work, "osqp_warm_start_y"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    OSQPSolverState* s = work->state;
    if (s->m > 0 && (y == nullptr || !all_finite(y, s->m)))
      return rejected("osqp_warm_start_y", "y missing or not finite");
    bring_scaling_up_to_date(work);
    // The dual is scaled by the cost factor as well as by its row: c = 0.5, E_inv[i] = 4 and y[i]
    // = 3 store 6.
    for (c_int i = 0; i < s->m; ++i)
      s->y[i] = s->scaling.c * (s->scaling.E_inv[i] * y[i]);
    work->settings->warm_start = 1;
    return 0;
  }

  // The halves are applied in turn: a refused x skips y, while a refused y leaves the new x and z
  // in place.
  c_int osqp_warm_start(OSQPWorkspace* work, const c_float* x, const c_float* y)
  {
    const c_int code = osqp_warm_start_x(work, x);
    return code != 0 ? code : osqp_warm_start_y(work, y);
  }

  c_int osqp_update_rho(OSQPWorkspace* work, c_float rho_new)
  {
    if (!workspace_ready(work, "osqp_update_rho"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    // The negated comparison also refuses NaN; infinity needs the second test.
    if (!(rho_new > 0.0) || !std::isfinite(rho_new))
      return rejected("osqp_update_rho", "rho must be positive");
    // One result sets both the factorisation state and the return code, so a failed change is
    // remembered beyond this call.
    work->state->factorisation_valid = change_rho(work, rho_new);
    return work->state->factorisation_valid ? 0 : OSQP_NONCVX_ERROR;
  }

  c_int osqp_update_max_iter(OSQPWorkspace* work, c_int max_iter_new)
  {
    if (!workspace_ready(work, "osqp_update_max_iter"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    // Zero is refused too: at least one iteration must be allowed.
    if (max_iter_new <= 0)
      return rejected("osqp_update_max_iter", "max_iter must be positive");
    work->settings->max_iter = max_iter_new;
    return 0;
  }

  c_int osqp_update_eps_abs(OSQPWorkspace* work, c_float eps_abs_new)
  {
    if (!workspace_ready(work, "osqp_update_eps_abs"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    // The two tolerances may not both be zero. With eps_rel = 0 an eps_abs of 0 is refused, with
    // eps_rel = 1e-3 it is accepted.
    if (!(eps_abs_new >= 0.0) || !std::isfinite(eps_abs_new) || eps_abs_new + work->settings->eps_rel <= 0.0)
      return rejected("osqp_update_eps_abs", "eps_abs must be finite and not negative");
    work->settings->eps_abs = eps_abs_new;
    return 0;
  }

  c_int osqp_update_eps_rel(OSQPWorkspace* work, c_float eps_rel_new)
  {
    if (!workspace_ready(work, "osqp_update_eps_rel"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    // Mirror of the eps_abs test, against the eps_abs stored now. To move from one tolerance to
    // the other, raise the new one before setting the old one to zero.
    if (!(eps_rel_new >= 0.0) || !std::isfinite(eps_rel_new) || eps_rel_new + work->settings->eps_abs <= 0.0)
      return rejected("osqp_update_eps_rel", "eps_rel must be finite and not negative");
    work->settings->eps_rel = eps_rel_new;
    return 0;
  }

  c_int osqp_update_verbose(OSQPWorkspace* work, c_int verbose_new)
  {
    if (!workspace_ready(work, "osqp_update_verbose"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    if (verbose_new != 0 && verbose_new != 1)
      return rejected("osqp_update_verbose", "verbose must be 0 or 1");
    work->settings->verbose = verbose_new;
    return 0;
  }

  // Changes the setting only; the stored iterates stay as they are. The warm start calls above set
  // it to 1 themselves.
  c_int osqp_update_warm_start(OSQPWorkspace* work, c_int warm_start_new)
  {
    if (!workspace_ready(work, "osqp_update_warm_start"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    if (warm_start_new != 0 && warm_start_new != 1)
      return rejected("osqp_update_warm_start", "warm_start must be 0 or 1");
    work->settings->warm_start = warm_start_new;
    return 0;
  }

  c_int osqp_update_check_termination(OSQPWorkspace* work, c_int check_termination_new)
  {
    if (!workspace_ready(work, "osqp_update_check_termination"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    // Unlike max_iter, zero is a legal value here.
    if (check_termination_new < 0)
      return rejected("osqp_update_check_termination", "check_termination must not be negative");
    work->settings->check_termination = check_termination_new;
    return 0;
  }

}  // extern "C"
