#include "kkt_system.h"

#include <amd.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace admm_qp
{

// Unpermuted upper triangle, column by column. Column j < n holds P's
// entries of column j (rows <= j) and the sigma slot; column n + r holds the
// entries of A's row r (as rows j of A') and the -1/rho_r slot. The source
// slots are numbered in exactly this order.
void KktSystem::build_upper_pattern(const CscMatrix& P, const CscMatrix& A, std::vector<Index>* col_start,
                                    std::vector<Index>* row_index)
{
  const Index m = A.m;
  std::vector<Index> row_count(m, 0);
  for (c_int k = 0; k < A.nnz(); ++k)
    ++row_count[A.i[k]];
  col_start->assign(size_ + 1, 0);
  for (Index j = 0; j < n_; ++j)
    (*col_start)[j + 1] = (*col_start)[j] + (P.p[j + 1] - P.p[j]) + 1;
  for (Index r = 0; r < m; ++r)
    (*col_start)[n_ + r + 1] = (*col_start)[n_ + r] + row_count[r] + 1;
  row_index->assign((*col_start)[size_], 0);
  P_slot_.resize(P.nnz());
  sigma_slot_.resize(n_);
  A_slot_.resize(A.nnz());
  rho_slot_.resize(m);
  for (Index j = 0; j < n_; ++j)
  {
    Index pos = (*col_start)[j];
    for (c_int k = P.p[j]; k < P.p[j + 1]; ++k)
    {
      (*row_index)[pos] = P.i[k];
      P_slot_[k] = pos++;
    }
    (*row_index)[pos] = j;
    sigma_slot_[j] = pos;
  }
  std::vector<Index> next(col_start->begin() + n_, col_start->end() - 1);
  for (c_int j = 0; j < A.n; ++j)
  {
    for (c_int k = A.p[j]; k < A.p[j + 1]; ++k)
    {
      const Index pos = next[A.i[k]]++;
      (*row_index)[pos] = j;
      A_slot_[k] = pos;
    }
  }
  for (Index r = 0; r < m; ++r)
  {
    (*row_index)[next[r]] = n_ + r;
    rho_slot_[r] = next[r];
  }
}

// Maps every entry (i, j), i <= j, to (min, max) of its permuted indices and
// turns the source slot numbers into slots of the permuted matrix.
void KktSystem::build_permuted_pattern(const std::vector<Index>& col_start, const std::vector<Index>& row_index)
{
  const Index nnz = col_start[size_];
  Kp_.assign(size_ + 1, 0);
  for (Index j = 0; j < size_; ++j)
    for (Index k = col_start[j]; k < col_start[j + 1]; ++k)
      ++Kp_[std::max(perm_inv_[row_index[k]], perm_inv_[j]) + 1];
  for (Index j = 0; j < size_; ++j)
    Kp_[j + 1] += Kp_[j];
  Ki_.assign(nnz, 0);
  Kx_.assign(nnz, 0.0);
  source_slot_.assign(nnz, 0);
  std::vector<Index> next(Kp_.begin(), Kp_.end() - 1);
  for (Index j = 0; j < size_; ++j)
  {
    for (Index k = col_start[j]; k < col_start[j + 1]; ++k)
    {
      const Index a = perm_inv_[row_index[k]], b = perm_inv_[j];
      const Index pos = next[std::max(a, b)]++;
      Ki_[pos] = std::min(a, b);
      source_slot_[k] = pos;
    }
  }
  for (auto* slots : {&P_slot_, &sigma_slot_, &A_slot_, &rho_slot_})
    for (Index& s : *slots)
      s = source_slot_[s];
}

bool KktSystem::analyse(const CscMatrix& P, const CscMatrix& A)
{
  n_ = P.n;
  size_ = P.n + A.m;
  if (size_ > std::numeric_limits<int>::max())
    return false;
  std::vector<Index> col_start, row_index;
  build_upper_pattern(P, A, &col_start, &row_index);
  perm_.assign(size_, 0);
  const Index status = amd_l_order(size_, col_start.data(), row_index.data(), perm_.data(), nullptr, nullptr);
  if (status != AMD_OK && status != AMD_OK_BUT_JUMBLED)
    return false;
  perm_inv_.assign(size_, 0);
  for (Index k = 0; k < size_; ++k)
    perm_inv_[perm_[k]] = k;
  build_permuted_pattern(col_start, row_index);
  if (!factor_.analyse(size_, Kp_, Ki_))
    return false;
  perm32_.assign(perm_.begin(), perm_.end());
  ++symbolic_analyses_;
  return true;
}

void KktSystem::set_matrix_values(const CscMatrix& P, const CscMatrix& A, c_float sigma)
{
  for (c_int k = 0; k < P.nnz(); ++k)
    Kx_[P_slot_[k]] = P.x[k];
  for (Index j = 0; j < n_; ++j)
    Kx_[sigma_slot_[j]] = sigma;
  for (c_int k = 0; k < A.nnz(); ++k)
    Kx_[A_slot_[k]] = A.x[k];
}

void KktSystem::set_rho_inverse(const c_float* rho_inv)
{
  for (std::size_t r = 0; r < rho_slot_.size(); ++r)
    Kx_[rho_slot_[r]] = -rho_inv[r];
}

bool KktSystem::factorise()
{
  ++numeric_factorisations_;
  non_convex_ = false;
  if (!factor_.factorise(Kx_.data()))
    return false;
  Index positive = 0;
  for (const double d : factor_.D())
  {
    if (!std::isfinite(d) || d == 0.0)
      return false;
    positive += d > 0.0;
  }
  // The inertia of a quasi-definite KKT matrix is n positive and m negative
  // pivots, whatever the ordering.
  non_convex_ = positive != n_;
  return !non_convex_;
}

void KktSystem::solve(const c_float* rhs, c_float* solution)
{
  factor_.solve(perm32_.data(), rhs, solution);
}

}  // namespace admm_qp
