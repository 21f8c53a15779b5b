#include "scaling.h"

#include "default_settings.h"
#include "vector_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace admm_qp {
namespace {

// 1/sqrt(norm), with tiny norms leaving the factor at 1.
c_float equilibration_factor(c_float norm) {
  if (norm < kMinScaling) return 1.0;
  return 1.0 / std::sqrt(std::min(norm, kMaxScaling));
}

// Infinity norms of the KKT columns: D_pass gets those of the first n
// columns (P as a symmetric matrix, and A), E_pass those of A's rows.
void kkt_column_norms(const CscMatrix& P, const CscMatrix& A, Scaling* s) {
  std::fill(s->D_pass.begin(), s->D_pass.end(), 0.0);
  std::fill(s->E_pass.begin(), s->E_pass.end(), 0.0);
  for (c_int j = 0; j < P.n; ++j) {
    for (c_int k = P.p[j]; k < P.p[j + 1]; ++k) {
      const c_float a = std::fabs(P.x[k]);
      s->D_pass[j] = std::fmax(s->D_pass[j], a);
      s->D_pass[P.i[k]] = std::fmax(s->D_pass[P.i[k]], a);
    }
  }
  for (c_int j = 0; j < A.n; ++j) {
    for (c_int k = A.p[j]; k < A.p[j + 1]; ++k) {
      const c_float a = std::fabs(A.x[k]);
      s->D_pass[j] = std::fmax(s->D_pass[j], a);
      s->E_pass[A.i[k]] = std::fmax(s->E_pass[A.i[k]], a);
    }
  }
}

void apply_pass(const Scaling& s, CscMatrix* P, CscMatrix* A, c_float* q) {
  for (c_int j = 0; j < P->n; ++j)
    for (c_int k = P->p[j]; k < P->p[j + 1]; ++k) P->x[k] *= s.D_pass[P->i[k]] * s.D_pass[j];
  for (c_int j = 0; j < A->n; ++j)
    for (c_int k = A->p[j]; k < A->p[j + 1]; ++k) A->x[k] *= s.E_pass[A->i[k]] * s.D_pass[j];
  for (c_int j = 0; j < P->n; ++j) q[j] *= s.D_pass[j];
}

// Scales P and q by one common factor so that the cost is of order one.
void scale_cost_pass(Scaling* s, CscMatrix* P, c_float* q) {
  const c_int n = P->n;
  std::fill(s->D_pass.begin(), s->D_pass.end(), 0.0);
  for (c_int j = 0; j < n; ++j) {
    for (c_int k = P->p[j]; k < P->p[j + 1]; ++k) {
      const c_float a = std::fabs(P->x[k]);
      s->D_pass[j] = std::fmax(s->D_pass[j], a);
      s->D_pass[P->i[k]] = std::fmax(s->D_pass[P->i[k]], a);
    }
  }
  c_float mean = 0.0;
  for (c_int j = 0; j < n; ++j) mean += s->D_pass[j];
  mean /= static_cast<c_float>(n);
  c_float norm = std::fmax(mean, norm_inf(q, n));
  if (norm < kMinScaling) norm = 1.0;
  norm = std::min(norm, kMaxScaling);
  const c_float factor = 1.0 / norm;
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
  s->c = s->c_inv = 1.0;
}

void scale_problem(const CscMatrix& P_raw, const CscMatrix& A_raw, const c_float* q_raw,
                   c_int passes, Scaling* s, CscMatrix* P, CscMatrix* A, c_float* q) {
  std::copy(P_raw.x.begin(), P_raw.x.end(), P->x.begin());
  std::copy(A_raw.x.begin(), A_raw.x.end(), A->x.begin());
  std::copy(q_raw, q_raw + P_raw.n, q);
  std::fill(s->D.begin(), s->D.end(), 1.0);
  std::fill(s->E.begin(), s->E.end(), 1.0);
  s->c = 1.0;
  for (c_int pass = 0; pass < passes; ++pass) {
    kkt_column_norms(*P, *A, s);
    for (c_float& v : s->D_pass) v = equilibration_factor(v);
    for (c_float& v : s->E_pass) v = equilibration_factor(v);
    apply_pass(*s, P, A, q);
    for (std::size_t j = 0; j < s->D.size(); ++j) s->D[j] *= s->D_pass[j];
    for (std::size_t i = 0; i < s->E.size(); ++i) s->E[i] *= s->E_pass[i];
    scale_cost_pass(s, P, q);
  }
  for (std::size_t j = 0; j < s->D.size(); ++j) s->D_inv[j] = 1.0 / s->D[j];
  for (std::size_t i = 0; i < s->E.size(); ++i) s->E_inv[i] = 1.0 / s->E[i];
  s->c_inv = 1.0 / s->c;
}

void scale_cost(const Scaling& s, const c_float* q_raw, c_int n, c_float* q) {
  scale_into(s.c, s.D.data(), q_raw, n, q);
}

void scale_bounds(const Scaling& s, const c_float* l_raw, const c_float* u_raw, c_int m,
                  c_float* l, c_float* u) {
  const c_float inf = std::numeric_limits<c_float>::infinity();
  for (c_int i = 0; i < m; ++i) {
    l[i] = is_infinite_bound(l_raw[i]) ? -inf : s.E[i] * l_raw[i];
    u[i] = is_infinite_bound(u_raw[i]) ? inf : s.E[i] * u_raw[i];
  }
}

}  // namespace admm_qp
