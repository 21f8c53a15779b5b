#include "scaling.h"

#include "default_settings.h"
#include "vector_ops.h"

#include <algorithm>
#include <cmath>

namespace admm_qp {
namespace {

inline c_float larger(c_float a, c_float b) { return a > b ? a : b; }

// A norm below kMinScaling counts as 1 (nothing to equilibrate), one above
// kMaxScaling as kMaxScaling.
inline c_float limited(c_float norm) {
  if (norm < kMinScaling) return 1.0;
  return norm > kMaxScaling ? kMaxScaling : norm;
}

// Column infinity norms of the symmetric matrix whose upper triangle U holds.
void symmetric_column_norms(const CscMatrix& U, std::vector<c_float>* norms) {
  std::fill(norms->begin(), norms->end(), 0.0);
  for (c_int j = 0; j < U.n; ++j) {
    for (c_int k = U.p[j]; k < U.p[j + 1]; ++k) {
      const c_int i = U.i[k];
      const c_float a = std::fabs(U.x[k]);
      (*norms)[j] = larger((*norms)[j], a);
      if (i != j) (*norms)[i] = larger((*norms)[i], a);
    }
  }
}

// Column norms into col (max with what col holds) and row norms into row.
void column_and_row_norms(const CscMatrix& A, std::vector<c_float>* col, std::vector<c_float>* row) {
  std::fill(row->begin(), row->end(), 0.0);
  for (c_int j = 0; j < A.n; ++j) {
    c_float c = 0.0;
    for (c_int k = A.p[j]; k < A.p[j + 1]; ++k) {
      const c_float a = std::fabs(A.x[k]);
      c = larger(c, a);
      (*row)[A.i[k]] = larger((*row)[A.i[k]], a);
    }
    (*col)[j] = larger((*col)[j], c);
  }
}

// M <- diag(left) M diag(right), rows first, then columns.
void scale_rows_and_columns(const c_float* left, const c_float* right, CscMatrix* M) {
  for (c_int j = 0; j < M->n; ++j)
    for (c_int k = M->p[j]; k < M->p[j + 1]; ++k) M->x[k] *= left[M->i[k]];
  for (c_int j = 0; j < M->n; ++j)
    for (c_int k = M->p[j]; k < M->p[j + 1]; ++k) M->x[k] *= right[j];
}

// One Ruiz pass over the current P, A, q: the factors of this pass (1/sqrt
// of the limited KKT column norms) applied and folded into D and E.
void equilibrate_once(Scaling* s, CscMatrix* P, CscMatrix* A, c_float* q) {
  symmetric_column_norms(*P, &s->D_pass);
  column_and_row_norms(*A, &s->D_pass, &s->E_pass);
  for (c_float& d : s->D_pass) d = 1.0 / std::sqrt(limited(d));
  for (c_float& e : s->E_pass) e = 1.0 / std::sqrt(limited(e));
  for (std::size_t j = 0; j < s->D.size(); ++j) s->D[j] *= s->D_pass[j];
  for (std::size_t i = 0; i < s->E.size(); ++i) s->E[i] *= s->E_pass[i];
  scale_rows_and_columns(s->D_pass.data(), s->D_pass.data(), P);
  scale_rows_and_columns(s->E_pass.data(), s->D_pass.data(), A);
  for (std::size_t j = 0; j < s->D.size(); ++j) q[j] *= s->D_pass[j];
}

// Cost factor of one pass: 1 / max(mean column norm of P, ||q||_inf), where
// a ||q|| below kMinScaling counts as 1 (a cost without linear term is
// never scaled up for it); applied to P and q and folded into c.
void scale_cost_once(Scaling* s, CscMatrix* P, c_float* q) {
  const c_int n = P->n;
  symmetric_column_norms(*P, &s->P_col_norm);
  c_float mean = 0.0;
  for (c_int j = 0; j < n; ++j) mean += s->P_col_norm[j];
  mean /= static_cast<c_float>(n);
  const c_float factor = 1.0 / limited(larger(mean, limited(norm_inf(q, n))));
  for (c_float& v : P->x) v *= factor;
  for (c_int j = 0; j < n; ++j) q[j] *= factor;
  s->c *= factor;
}

}  // namespace

void init_scaling(c_int n, c_int m, Scaling* s) {
  s->D.assign(n, 1.0);
  s->D_inv.assign(n, 1.0);
  s->E.assign(m, 1.0);
  s->E_inv.assign(m, 1.0);
  s->D_pass.assign(n, 1.0);
  s->E_pass.assign(m, 1.0);
  s->P_col_norm.assign(n, 0.0);
  s->c = s->c_inv = 1.0;
}

void scale_problem(const CscMatrix& P_raw, const CscMatrix& A_raw, const c_float* q_raw, c_int passes,
                   Scaling* s, CscMatrix* P, CscMatrix* A, c_float* q) {
  const c_int n = P_raw.n;
  std::copy(P_raw.x.begin(), P_raw.x.end(), P->x.begin());
  std::copy(A_raw.x.begin(), A_raw.x.end(), A->x.begin());
  std::copy(q_raw, q_raw + n, q);
  std::fill(s->D.begin(), s->D.end(), 1.0);
  std::fill(s->E.begin(), s->E.end(), 1.0);
  s->c = 1.0;
  for (c_int pass = 0; pass < passes; ++pass) {
    equilibrate_once(s, P, A, q);
    scale_cost_once(s, P, q);
  }
  for (std::size_t j = 0; j < s->D.size(); ++j) s->D_inv[j] = 1.0 / s->D[j];
  for (std::size_t i = 0; i < s->E.size(); ++i) s->E_inv[i] = 1.0 / s->E[i];
  s->c_inv = 1.0 / s->c;
}

void scale_cost(const Scaling& s, const c_float* q_raw, c_int n, c_float* q) {
  for (c_int j = 0; j < n; ++j) q[j] = s.c * (s.D[j] * q_raw[j]);
}

void scale_bounds(const Scaling& s, const c_float* l_raw, const c_float* u_raw, c_int m, c_float* l,
                  c_float* u) {
  for (c_int i = 0; i < m; ++i) {
    l[i] = s.E[i] * std::max(l_raw[i], -OSQP_INFTY);
    u[i] = s.E[i] * std::min(u_raw[i], OSQP_INFTY);
  }
}

}  // namespace admm_qp
