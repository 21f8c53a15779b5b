// Infeasibility certificates from the change of the iterates over the last
// iteration (delta_y = y+ - y, delta_x = x+ - x), in unscaled terms. Each is
// tested only when the matching residual test failed (termination_status).
//
// Primal infeasible: delta_y, projected (in place) so that it has no
// positive entry on rows with u = +inf and no negative entry on rows with
// l = -inf, satisfies
//     ||A' dy||_inf < eps * ||dy||_inf   and
//     u' max(dy, 0) + l' min(dy, 0) < eps * ||dy||_inf.
// Dual infeasible (unbounded below): dx = delta_x satisfies
//     ||P dx||_inf < eps * ||dx||_inf,   q' dx < eps * ||dx||_inf,
//     (A dx)_i <= eps * ||dx||_inf on rows with finite u and
//     >= -eps * ||dx||_inf on rows with finite l.
// Both right-hand sides are +eps times the norm, not -eps: a direction whose
// support value or cost slope is a small positive multiple of its norm
// still counts (a degenerate unbounded problem would otherwise run to the
// iteration limit with its objective falling). Directions of norm 1e-30 or
// less are no certificate.
#pragma once

#include <osqp.h>

struct OSQPSolverState;

namespace admm_qp
{

bool is_primal_infeasible(OSQPSolverState* s, c_float eps);
bool is_dual_infeasible(OSQPSolverState* s, c_float eps);

}  // namespace admm_qp
