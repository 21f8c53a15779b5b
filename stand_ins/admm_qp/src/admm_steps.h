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

// One iteration, in this order: keep the current iterate as the previous
// one (swapped buffers); kkt_rhs = [sigma x_prev - q; z_prev - y_prev/rho];
// solve the KKT system into kkt_sol = [x~; nu] and set z_tilde = z~; x+;
// z+ (leaving the relaxed z in z_tilde); y+. Runs the build of the loops
// that the workspace's setup chose (vector_isa.h).
void admm_iteration(OSQPSolverState* s, double sigma, double alpha);

}  // namespace admm_qp
