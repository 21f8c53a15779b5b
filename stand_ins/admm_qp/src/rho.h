// Step sizes. Per row, on the scaled bounds:
//     rho_i = kRhoMin    if both bounds are infinite (beyond +-1e26),
//     rho_i = 1e3 rho    if u_i - l_i < 1e-4 (equality),
//     rho_i = rho        otherwise.
// Adaptive rho: every adaptive_rho_interval iterations the estimate
//     rho_est = rho * sqrt( (r_prim / (max(||Ax||, ||z||) + 1e-30))
//                         / (r_dual / (max(||Px||, ||A'y||, ||q||) + 1e-30)) )
// (scaled quantities), clipped to [kRhoMin, kRhoMax], replaces rho when it
// differs from it by more than the factor adaptive_rho_tolerance; the KKT
// matrix is then refactorised. A zero dual residual gives kRhoMax; both
// residuals zero leave rho as it is.
#pragma once

#include <osqp.h>

struct OSQPSolverState;

namespace admm_qp
{

// Classifies every row by its scaled bounds. True if a kind changed.
bool update_row_kinds(OSQPSolverState* s);

// rho_vec and rho_inv_vec from s->rho and the row kinds.
void set_rho_vectors(OSQPSolverState* s);

// Needs the products of the current iterate (compute_products).
c_float compute_rho_estimate(const OSQPSolverState& s);

// Re-estimates rho and refactorises if it changes enough. Returns false
// only when that refactorisation fails.
bool adapt_rho(OSQPWorkspace* work);

// Sets rho (clipped), the vectors and the KKT diagonal, and refactorises.
bool change_rho(OSQPWorkspace* work, c_float rho_new);

}  // namespace admm_qp
