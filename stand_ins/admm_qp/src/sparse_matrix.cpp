/*
 * Copies compressed-column matrices and forms their products by walking the entries p[j] up to,
 * but not including, p[j + 1] of each column. In the products y must not overlap x, because y is
 * written while x is still being read.
 */
#include "sparse_matrix.h"

#include <algorithm>

namespace admm_qp
{

void copy_csc(const csc& source, CscMatrix* target)
{
  target->m = source.m;
  target->n = source.n;
  // One start more than there are columns: the last one is the entry count.
  target->p.assign(source.p, source.p + source.n + 1);
  const c_int nnz = source.p[source.n];
  target->i.assign(source.i, source.i + nnz);
  target->x.assign(source.x, source.x + nnz);
}

void multiply(const CscMatrix& A, const c_float* x, c_float* y)
{
  std::fill(y, y + A.m, 0.0);
  for (c_int j = 0; j < A.n; ++j)
  {
    const c_float xj = x[j];
    for (c_int k = A.p[j]; k < A.p[j + 1]; ++k)
      y[A.i[k]] += A.x[k] * xj;
  }
}

void multiply_transposed(const CscMatrix& A, const c_float* x, c_float* y)
{
  for (c_int j = 0; j < A.n; ++j)
  {
    c_float sum = 0.0;
    for (c_int k = A.p[j]; k < A.p[j + 1]; ++k)
      sum += A.x[k] * x[A.i[k]];
    y[j] = sum;
  }
}

// The upper triangle first, then the strictly lower one, so the sums are
// formed in a fixed order.
void multiply_symmetric_upper(const CscMatrix& U, const c_float* x, c_float* y)
{
  // With U holding 2, 1, 3 at (0,0), (0,1), (1,1) and x = (1, 2), this pass gives y = (4, 6); the
  // second adds 1 * 1 to row 1, giving (4, 7).
  std::fill(y, y + U.n, 0.0);
  for (c_int j = 0; j < U.n; ++j)
  {
    const c_float xj = x[j];
    for (c_int k = U.p[j]; k < U.p[j + 1]; ++k)
      y[U.i[k]] += U.x[k] * xj;
  }
  for (c_int j = 0; j < U.n; ++j)
  {
    c_float sum = y[j];
    for (c_int k = U.p[j]; k < U.p[j + 1]; ++k)
      if (U.i[k] != j)
        sum += U.x[k] * x[U.i[k]];
    y[j] = sum;
  }
}

c_float quadratic_form_upper(const CscMatrix& U, const c_float* x)
{
  c_float sum = 0.0;
  for (c_int j = 0; j < U.n; ++j)
  {
    for (c_int k = U.p[j]; k < U.p[j + 1]; ++k)
    {
      const c_int i = U.i[k];
      // For the same U and x the terms are 2, 2 and 12; the off-diagonal 2 counts twice, so the
      // sum is 18.
      const c_float term = U.x[k] * x[i] * x[j];
      sum += (i == j) ? term : 2.0 * term;
    }
  }
  return sum;
}

}  // namespace admm_qp
