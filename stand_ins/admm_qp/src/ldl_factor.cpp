#include "ldl_factor.h"

// ldl.h declares its functions without C linkage for C++.
extern "C"
{
#include <ldl.h>
}

#include <algorithm>
#include <limits>

namespace admm_qp
{

bool LdlFactor::analyse(Index size, const std::vector<Index>& Kp, const std::vector<Index>& Ki)
{
  std::vector<Index> Lp(size + 1), parent(size), Lnz(size), flag(size);
  ldl_l_symbolic(size, const_cast<Index*>(Kp.data()), const_cast<Index*>(Ki.data()), Lp.data(), parent.data(),
                 Lnz.data(), flag.data(), nullptr, nullptr);
  if (size > std::numeric_limits<int>::max() || Lp[size] > std::numeric_limits<int>::max() ||
      Kp[size] > std::numeric_limits<int>::max())
    return false;  // the factorisation and the solves index with int
  size_ = static_cast<int>(size);
  Kp_.assign(Kp.begin(), Kp.end());
  Ki_.assign(Ki.begin(), Ki.end());
  Lp_.assign(Lp.begin(), Lp.end());
  const std::size_t nnz_L = static_cast<std::size_t>(Lp[size]);
  Li_.assign(nnz_L, 0);
  Lx_.assign(std::max<std::size_t>(nnz_L, 1), 0.0);

  // The numeric factorisation's pattern of row k: for each entry (i, k) of
  // column k of the upper triangle, the path from i up the elimination tree
  // to the first node already visited for k, pushed so that each path comes
  // before the paths found earlier (ldl_numeric's stack).
  visit_start_.assign(size + 1, 0);
  visit_col_.clear();
  visit_slot_.clear();
  std::vector<Index> filled(size, 0), path(size), stack(size);
  std::fill(flag.begin(), flag.end(), -1);
  for (Index k = 0; k < size; ++k)
  {
    Index top = size;
    flag[k] = k;
    for (Index p = Kp[k]; p < Kp[k + 1]; ++p)
    {
      Index len = 0;
      for (Index i = Ki[p]; flag[i] != k; i = parent[i])
      {
        path[len++] = i;
        flag[i] = k;
      }
      while (len > 0)
        stack[--top] = path[--len];
    }
    for (; top < size; ++top)
    {
      const Index i = stack[top];
      const Index slot = Lp[i] + filled[i]++;
      Li_[slot] = static_cast<int>(k);
      visit_col_.push_back(static_cast<int>(i));
      visit_slot_.push_back(static_cast<int>(slot));
    }
    visit_start_[k + 1] = static_cast<int>(visit_col_.size());
  }

  // Rows of L: entry (k, i) in row k at the position of column i among the
  // row's columns in ascending order.
  Lrow_p_.assign(size + 1, 0);
  for (Index k = 0; k < size; ++k)
    Lrow_p_[k + 1] = Lrow_p_[k] + (visit_start_[k + 1] - visit_start_[k]);
  Lrow_j_.assign(nnz_L, 0);
  Lrow_x_.assign(std::max<std::size_t>(nnz_L, 1), 0.0);
  visit_row_slot_.assign(nnz_L, 0);
  std::vector<int> order;
  for (Index k = 0; k < size; ++k)
  {
    const int first = visit_start_[k], last = visit_start_[k + 1];
    order.resize(last - first);
    for (int t = first; t < last; ++t)
      order[t - first] = t;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return visit_col_[a] < visit_col_[b]; });
    for (int r = 0; r < last - first; ++r)
    {
      Lrow_j_[Lrow_p_[k] + r] = visit_col_[order[r]];
      visit_row_slot_[order[r]] = Lrow_p_[k] + r;
    }
  }
  D_.assign(size, 0.0);
  Y_.assign(size, 0.0);
  X_.assign(size, 0.0);
  Z_.assign(size, 0.0);
  return true;
}

// Row k of L by a sparse triangular solve with the rows above, as
// ldl_numeric computes it: scatter column k of the matrix into Y, then for
// each visited column i (in the visiting order) take y_i out of Y, subtract
// y_i times the part of L's column i found so far, and set
// L(k, i) = y_i / D(i) and D(k) -= L(k, i) y_i.
bool LdlFactor::factorise(const double* Kx)
{
  const int* Kp = Kp_.data();
  const int* Ki = Ki_.data();
  const int* Lp = Lp_.data();
  const int* Li = Li_.data();
  double* Lx = Lx_.data();
  double* Lrow_x = Lrow_x_.data();
  double* D = D_.data();
  double* Y = Y_.data();
  for (int k = 0; k < size_; ++k)
  {
    for (int p = Kp[k]; p < Kp[k + 1]; ++p)
      Y[Ki[p]] += Kx[p];
    double d = Y[k];
    Y[k] = 0.0;
    for (int t = visit_start_[k]; t < visit_start_[k + 1]; ++t)
    {
      const int i = visit_col_[t];
      const int slot = visit_slot_[t];
      const double yi = Y[i];
      Y[i] = 0.0;
      for (int p = Lp[i]; p < slot; ++p)
        Y[Li[p]] -= Lx[p] * yi;
      const double l_ki = yi / D[i];
      d -= l_ki * yi;
      Lx[slot] = l_ki;
      Lrow_x[visit_row_slot_[t]] = l_ki;
    }
    D[k] = d;
    if (d == 0.0)
      return false;
  }
  return true;
}

// L y = b by rows (each X[k] takes its subtractions in ascending column
// order, as the column-wise form gives them), D, then L' x = y by columns;
// the ordering is applied in the first and the last loop.
//
// The value just computed is also kept in a register: a row's last entry
// and a column's first one are often the neighbour computed in the step
// before, and reading it back through memory would put a store-to-load
// forwarding delay on the chain of dependent subtractions. The value and
// the order of the operations are the same either way.
void LdlFactor::solve(const int* perm, const double* rhs, double* solution)
{
  const int* Lrow_p = Lrow_p_.data();
  const int* Lrow_j = Lrow_j_.data();
  const double* Lrow_x = Lrow_x_.data();
  double* X = X_.data();
  double* Z = Z_.data();
  double previous = 0.0;
  for (int k = 0; k < size_; ++k)
  {
    double xk = rhs[perm[k]];
    const int first = Lrow_p[k];
    int last = Lrow_p[k + 1];
    const bool ends_at_previous = last > first && Lrow_j[last - 1] == k - 1;
    last -= ends_at_previous;
    for (int p = first; p < last; ++p)
      xk -= Lrow_x[p] * X[Lrow_j[p]];
    if (ends_at_previous)
      xk -= Lrow_x[last] * previous;
    X[k] = xk;
    Z[k] = xk / D_[k];
    previous = xk;
  }
  const int* Lp = Lp_.data();
  const int* Li = Li_.data();
  const double* Lx = Lx_.data();
  double next = 0.0;
  for (int j = size_ - 1; j >= 0; --j)
  {
    double xj = Z[j];
    int p = Lp[j];
    const int last = Lp[j + 1];
    if (p < last && Li[p] == j + 1)
    {
      xj -= Lx[p] * next;
      ++p;
    }
    for (; p < last; ++p)
      xj -= Lx[p] * Z[Li[p]];
    Z[j] = xj;
    solution[perm[j]] = xj;
    next = xj;
  }
}

}  // namespace admm_qp
