// The quasi-definite KKT system of one ADMM step,
//
//     [ P + sigma I     A'          ] [ x  ]   [ b_x ]
//     [ A               -diag(1/rho)] [ nu ] = [ b_z ],
//
// factorised as L D L' with SuiteSparse's AMD ordering and LDL's arithmetic
// (ldl_factor.h). The pattern is fixed at setup (analyse: ordering and all
// structural work of the factorisation, once); new values of P, A or rho
// only need factorise(), new right-hand sides only solve(). Every array is
// allocated in analyse().
//
// Each entry of P and A, each sigma and each -1/rho_i has its own slot in
// the permuted upper triangle; entries at the same position are summed by
// the factorisation, so duplicates in P or A behave as their sum.
#pragma once

#include "ldl_factor.h"
#include "sparse_matrix.h"

#include <SuiteSparse_config.h>

#include <vector>

namespace admm_qp
{

class KktSystem
{
public:
  // Builds the pattern from the upper triangle of P and from A, orders it
  // and runs the symbolic factorisation. False when the ordering fails.
  bool analyse(const CscMatrix& P, const CscMatrix& A);

  // Writes the values of P + sigma I and A (the pattern of analyse()).
  void set_matrix_values(const CscMatrix& P, const CscMatrix& A, c_float sigma);

  // Writes -1/rho_i on the diagonal of the constraint block.
  void set_rho_inverse(const c_float* rho_inv);

  // Numeric factorisation. False on a zero or non-finite pivot, and when
  // the matrix is not quasi-definite: fewer than n positive pivots, which
  // means P + sigma I + A' diag(rho) A is not positive definite (a P that is
  // not positive semidefinite), non_convex() then says so.
  bool factorise();
  bool non_convex() const { return non_convex_; }

  // Solves for n + m values of the right-hand side into solution.
  void solve(const c_float* rhs, c_float* solution);

  long symbolic_analyses() const { return symbolic_analyses_; }
  long numeric_factorisations() const { return numeric_factorisations_; }

private:
  using Index = SuiteSparse_long;

  void build_upper_pattern(const CscMatrix& P, const CscMatrix& A, std::vector<Index>* col_start,
                           std::vector<Index>* row_index);
  void build_permuted_pattern(const std::vector<Index>& col_start, const std::vector<Index>& row_index);

  Index n_ = 0;     // variables
  Index size_ = 0;  // n + m
  // Permuted upper triangle of the KKT matrix.
  std::vector<Index> Kp_, Ki_;
  std::vector<double> Kx_;
  // Slot in Kx_ of every source value, in the order of the unpermuted upper
  // triangle: P's entries by column with one sigma slot per column, then per
  // row r of A its entries and one -1/rho_r slot.
  std::vector<Index> source_slot_;
  std::vector<Index> P_slot_, sigma_slot_, A_slot_, rho_slot_;
  // Ordering (and a 32-bit copy for the solves) and factors.
  std::vector<Index> perm_, perm_inv_;
  std::vector<int> perm32_;
  LdlFactor factor_;
  long symbolic_analyses_ = 0;
  long numeric_factorisations_ = 0;
  bool non_convex_ = false;
};

}  // namespace admm_qp
