// Residuals and the termination test. With scaled_termination off (the
// default) both residuals are those of the original problem:
//
//   r_prim = || A x - z ||_inf
//   r_dual = || P x + q + A'y ||_inf
//   eps_prim = eps_abs + eps_rel * max(||A x||, ||z||)
//   eps_dual = eps_abs + eps_rel * max(||P x||, ||A'y||, ||q||)
//
// computed from the scaled iterates through the scaling factors. A test
// passes when the residual is below (strictly) its tolerance; without
// constraint rows the primal test always passes.
#pragma once

#include <osqp.h>

struct OSQPSolverState;

namespace admm_qp
{

struct Residuals
{
  c_float prim = 0.0, dual = 0.0;
  c_float eps_prim = 0.0, eps_dual = 0.0;
};

// Ax = A x, Px = P x, Aty = A'y of the current scaled iterate.
void compute_products(OSQPSolverState* s);

// From the products; tolerances multiplied by relax (1, or larger for the
// "inaccurate" test at the iteration limit).
Residuals compute_residuals(const OSQPSolverState& s, const OSQPSettings& settings, c_float relax);

inline bool primal_converged(const Residuals& r)
{
  return r.prim < r.eps_prim;
}
inline bool dual_converged(const Residuals& r)
{
  return r.dual < r.eps_dual;
}

// 1/2 x'Px + q'x of the original problem, from the products.
c_float objective_value(const OSQPSolverState& s);

}  // namespace admm_qp
