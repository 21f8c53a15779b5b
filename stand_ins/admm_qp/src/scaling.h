// Ruiz equilibration of the problem data, with cost scaling.
//
// The solver works on the scaled problem
//     P~ = c D P D,  q~ = c D q,  A~ = E A D,  l~ = E l,  u~ = E u,
// whose iterates relate to the original ones by
//     x = D x~,  z = E^-1 z~,  y = E y~ / c.
// Each Ruiz pass divides every column j of the KKT matrix [P A'; A 0] by
// the square root of its infinity norm (D for the first n columns, E for
// the last m), then multiplies the cost by 1 / max(mean column norm of P,
// ||q||_inf), where a ||q||_inf below kMinScaling counts as 1. Norms below
// kMinScaling count as 1, norms above kMaxScaling as kMaxScaling. The
// operations are done in a fixed order (rows, then columns, then the cost)
// so that the same data always give the same factors.
#pragma once

#include "sparse_matrix.h"
#include "vector_isa.h"

#include <vector>

namespace admm_qp
{

struct Scaling
{
  std::vector<c_float> D, D_inv;  // n
  std::vector<c_float> E, E_inv;  // m
  c_float c = 1.0, c_inv = 1.0;
  // Buffers of one pass: its factors and the norms of the current values.
  std::vector<c_float> D_pass, E_pass;
  std::vector<c_float> P_col_norm, A_col_norm, A_row_norm;
};

// Allocates the factors for n variables and m rows, all 1.
void init_scaling(c_int n, c_int m, Scaling* s);

// Computes the scaling of (P_raw, A_raw, q_raw) with the given number of
// passes and writes the scaled values into P, A and q (same patterns), with
// the build of the loops given (the same results with either).
void scale_problem(VectorIsa isa, const CscMatrix& P_raw, const CscMatrix& A_raw, const c_float* q_raw, c_int passes,
                   Scaling* s, CscMatrix* P, CscMatrix* A, c_float* q);

// q~ = c D q
void scale_cost(const Scaling& s, const c_float* q_raw, c_int n, c_float* q);

// l~ = E l, u~ = E u, with bounds beyond +-OSQP_INFTY taken as +-OSQP_INFTY
// (so an infinite bound stays a finite number beyond OSQP_INFTY * kMinScaling
// after scaling, see is_infinite_scaled_bound).
void scale_bounds(const Scaling& s, const c_float* l_raw, const c_float* u_raw, c_int m, c_float* l, c_float* u);

}  // namespace admm_qp
