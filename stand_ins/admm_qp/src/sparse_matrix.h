// Compressed-column matrices owned by the solver, and the products the
// iteration needs. Buffers are sized once (at setup); the products write
// into caller-provided storage and never allocate.
#pragma once

#include <osqp.h>

#include <vector>

namespace admm_qp
{

struct CscMatrix
{
  c_int m = 0;             // rows
  c_int n = 0;             // columns
  std::vector<c_int> p;    // n + 1 column starts
  std::vector<c_int> i;    // row index per entry
  std::vector<c_float> x;  // value per entry

  c_int nnz() const { return n > 0 ? p[n] : 0; }
};

// Copies the first p[n] entries of a validated csc header.
void copy_csc(const csc& source, CscMatrix* target);

// y = A x (y has A.m entries, x has A.n).
void multiply(const CscMatrix& A, const c_float* x, c_float* y);

// y = A' x (y has A.n entries, x has A.m).
void multiply_transposed(const CscMatrix& A, const c_float* x, c_float* y);

// y = P x for the symmetric P whose upper triangle is stored in U:
// each off-diagonal entry acts at (i, j) and (j, i), a diagonal one once.
void multiply_symmetric_upper(const CscMatrix& U, const c_float* x, c_float* y);

// x' P x for the symmetric P stored as its upper triangle U.
c_float quadratic_form_upper(const CscMatrix& U, const c_float* x);

}  // namespace admm_qp
