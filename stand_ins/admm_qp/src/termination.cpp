/*
 * Turns the residuals of one iterate into a status, testing divergence first, then convergence,
 * then primal and finally dual infeasibility.
 */
#include "termination.h"

#include "infeasibility.h"
#include "solver_state.h"

namespace admm_qp
{

c_int termination_status(OSQPWorkspace* work, const Residuals& r, c_float relax)
{
  OSQPSolverState* s = work->state;
  const bool exact = relax == 1.0;
  // Comparisons with NaN are false, so the negated form catches it as well.
  if (!(r.prim <= OSQP_INFTY) || !(r.dual <= OSQP_INFTY))
    return OSQP_NON_CVX;  // diverged or NaN
  // relax does not enter these two tests; they judge r as it was handed over.
  const bool primal_ok = primal_converged(r), dual_ok = dual_converged(r);
  if (primal_ok && dual_ok)
    return exact ? OSQP_SOLVED : OSQP_SOLVED_INACCURATE;
  if (!primal_ok && is_primal_infeasible(s, relax * work->settings->eps_prim_inf))
    return exact ? OSQP_PRIMAL_INFEASIBLE : OSQP_PRIMAL_INFEASIBLE_INACCURATE;
  if (!dual_ok && is_dual_infeasible(s, relax * work->settings->eps_dual_inf))
    return exact ? OSQP_DUAL_INFEASIBLE : OSQP_DUAL_INFEASIBLE_INACCURATE;
  return OSQP_UNSOLVED;
}

}  // namespace admm_qp
