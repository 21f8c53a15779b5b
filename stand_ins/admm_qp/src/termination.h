// The termination test of one iterate.
#pragma once

#include "residuals.h"

#include <osqp.h>

namespace admm_qp
{

// Outcome of the termination tests on the current iterate (products and
// residuals fresh), or OSQP_UNSOLVED to go on: OSQP_NON_CVX for residuals
// beyond OSQP_INFTY or NaN; solved when both residual tests pass; else a
// certificate of primal (dual) infeasibility, looked for only when the
// primal (dual) residual test failed. relax > 1 gives the "inaccurate"
// statuses (infeasibility tolerances relaxed by the same factor).
c_int termination_status(OSQPWorkspace* work, const Residuals& r, c_float relax);

}  // namespace admm_qp
