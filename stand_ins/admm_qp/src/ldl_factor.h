// L D L' factorisation of a symmetric matrix given by its upper triangle in
// compressed columns (already ordered), for a pattern that never changes.
//
// analyse() does all the structural work once: SuiteSparse LDL's symbolic
// analysis (elimination tree, column counts of L) and, for every row k of L,
// its pattern in the order LDL's up-looking numeric factorisation visits it.
// factorise() then repeats exactly the arithmetic of ldl_numeric (the same
// operations in the same order, so the factors are the same to the bit)
// without walking the elimination tree again. L is kept by columns (for the
// factorisation and the backward solve) and by rows with ascending columns
// (for the forward solve, which then subtracts in the same order as the
// column-wise form).
#pragma once

#include <SuiteSparse_config.h>

#include <vector>

namespace admm_qp
{

class LdlFactor
{
public:
  using Index = SuiteSparse_long;

  // False when the factors would not fit the 32-bit indices of the solves.
  bool analyse(Index size, const std::vector<Index>& Kp, const std::vector<Index>& Ki);

  // Numeric factorisation of the values Kx (pattern of analyse()). False on
  // a zero pivot (the factors are then incomplete).
  bool factorise(const double* Kx);

  // Solves L D L' x = b for the ordering perm: b = rhs[perm[k]], the answer
  // goes to solution[perm[k]].
  void solve(const int* perm, const double* rhs, double* solution);

  const std::vector<double>& D() const { return D_; }

private:
  int size_ = 0;
  std::vector<int> Kp_, Ki_;
  // Columns of L.
  std::vector<int> Lp_, Li_;
  std::vector<double> Lx_;
  // Row k's pattern: the columns i of its entries in the order the
  // factorisation visits them, the slot of each in Lx_ and in Lrow_x_.
  std::vector<int> visit_start_, visit_col_, visit_slot_, visit_row_slot_;
  // Rows of L with ascending columns.
  std::vector<int> Lrow_p_, Lrow_j_;
  std::vector<double> Lrow_x_;
  std::vector<double> D_, Y_;
  // The solves' buffers: L^-1 b, and D^-1 L^-1 b, then x.
  std::vector<double> X_, Z_;
};

}  // namespace admm_qp
