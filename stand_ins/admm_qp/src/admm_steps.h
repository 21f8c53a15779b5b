// One ADMM iteration on the scaled problem (all vectors scaled):
//
//   solve  [P + sigma I, A'; A, -diag(1/rho)] [x~; nu] = [sigma x - q; z - y/rho]
//   z~     = (z - y/rho) + nu / rho
//   x+     = alpha x~ + (1 - alpha) x
//   z+     = Pi_[l,u]( alpha z~ + (1 - alpha) z + y / rho )
//   y+     = y + rho (alpha z~ + (1 - alpha) z - z+)
//
// with alpha the over-relaxation and Pi the projection onto the box.
#pragma once

struct OSQPSolverState;

namespace admm_qp
{

// Keeps the current iterate as the previous one (swaps buffers).
void keep_previous_iterate(OSQPSolverState* s);

// kkt_rhs = [sigma x_prev - q; z_prev - y_prev / rho]
void compute_kkt_rhs(OSQPSolverState* s, double sigma);

// Solves the KKT system into kkt_sol = [x~; nu]; z_tilde = z~.
void update_xz_tilde(OSQPSolverState* s);

void update_x(OSQPSolverState* s, double alpha);

// Leaves the relaxed z (alpha z~ + (1 - alpha) z_prev) in z_tilde for update_y.
void update_z(OSQPSolverState* s, double alpha);

void update_y(OSQPSolverState* s);

// The five steps above in order.
void admm_iteration(OSQPSolverState* s, double sigma, double alpha);

}  // namespace admm_qp
