// Infeasibility certificates from the change of the iterates over the last
// iteration (delta_y = y+ - y, delta_x = x+ - x), in unscaled terms.
//
// Primal infeasible: delta_y, projected so that it has no positive entry on
// rows with u = +inf and no negative entry on rows with l = -inf, satisfies
//     ||A' dy||_inf <= eps * ||dy||_inf   and
//     u' max(dy, 0) + l' min(dy, 0) <= -eps * ||dy||_inf.
// Dual infeasible (unbounded below): dx = delta_x satisfies, with the cost
// as scaled (c P, c q),
//     ||P dx||_inf <= eps * ||dx||_inf,   q' dx <= -eps * ||dx||_inf,
//     (A dx)_i within eps * ||dx||_inf of 0 on rows with both bounds
//     finite, >= -eps * ||dx|| with only l finite, <= eps * ||dx|| with only
//     u finite.
#pragma once

#include <osqp.h>

struct OSQPSolverState;

namespace admm_qp {

bool is_primal_infeasible(OSQPSolverState* s, c_float eps);
bool is_dual_infeasible(OSQPSolverState* s, c_float eps);

}  // namespace admm_qp
