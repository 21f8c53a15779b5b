#include "scaling.h"

#include "default_settings.h"
#include "vector_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace admm_qp {
namespace {

inline c_float larger(c_float a, c_float b) { return a > b ? a : b; }

// 1/sqrt(norm), with tiny norms leaving the factor at 1.
c_float equilibration_factor(c_float norm) {
  if (norm < kMinScaling) return 1.0;
  return 1.0 / std::sqrt(norm < kMaxScaling ? norm : kMaxScaling);
}

// Infinity norms of the columns of the symmetric P (upper triangle stored),
// of A's columns and of A's rows, of the current values.
struct Norms {
  std::vector<c_float>& P_col;
  std::vector<c_float>& A_col;
  std::vector<c_float>& A_row;
};

// One Ruiz pass with the pending cost factor of the previous pass folded
// in: P <- cost * Dp P Dp, A <- Ep A Dp, q <- cost * Dp q, and the norms of
// the new values.
void apply_pass(const c_float* Dp, const c_float* Ep, c_float cost, CscMatrix* P, CscMatrix* A, c_float* q,
                Norms norms) {
  const c_int n = P->n;
  std::fill(norms.P_col.begin(), norms.P_col.end(), 0.0);
  std::fill(norms.A_row.begin(), norms.A_row.end(), 0.0);
  for (c_int j = 0; j < n; ++j) {
    const c_float dj = cost * Dp[j];
    for (c_int k = P->p[j]; k < P->p[j + 1]; ++k) {
      const c_int i = P->i[k];
      const c_float v = P->x[k] * Dp[i] * dj;
      P->x[k] = v;
      const c_float a = std::fabs(v);
      norms.P_col[j] = larger(norms.P_col[j], a);
      norms.P_col[i] = larger(norms.P_col[i], a);
    }
    q[j] *= dj;
  }
  for (c_int j = 0; j < A->n; ++j) {
    c_float col = 0.0;
    for (c_int k = A->p[j]; k < A->p[j + 1]; ++k) {
      const c_int i = A->i[k];
      const c_float v = A->x[k] * Ep[i] * Dp[j];
      A->x[k] = v;
      const c_float a = std::fabs(v);
      col = larger(col, a);
      norms.A_row[i] = larger(norms.A_row[i], a);
    }
    norms.A_col[j] = col;
  }
}

void initial_norms(const CscMatrix& P, const CscMatrix& A, Norms norms) {
  std::fill(norms.P_col.begin(), norms.P_col.end(), 0.0);
  std::fill(norms.A_row.begin(), norms.A_row.end(), 0.0);
  for (c_int j = 0; j < P.n; ++j) {
    for (c_int k = P.p[j]; k < P.p[j + 1]; ++k) {
      const c_float a = std::fabs(P.x[k]);
      norms.P_col[j] = larger(norms.P_col[j], a);
      norms.P_col[P.i[k]] = larger(norms.P_col[P.i[k]], a);
    }
  }
  for (c_int j = 0; j < A.n; ++j) {
    c_float col = 0.0;
    for (c_int k = A.p[j]; k < A.p[j + 1]; ++k) {
      const c_float a = std::fabs(A.x[k]);
      col = larger(col, a);
      norms.A_row[A.i[k]] = larger(norms.A_row[A.i[k]], a);
    }
    norms.A_col[j] = col;
  }
}

// Factor that brings the cost to order one: 1 / max(mean column norm of P,
// ||q||_inf), limited like the Ruiz factors.
c_float cost_factor(const std::vector<c_float>& P_col, const c_float* q, c_int n) {
  c_float mean = 0.0;
  for (c_int j = 0; j < n; ++j) mean += P_col[j];
  mean /= static_cast<c_float>(n);
  c_float norm = larger(mean, norm_inf(q, n));
  if (norm < kMinScaling) norm = 1.0;
  if (norm > kMaxScaling) norm = kMaxScaling;
  return 1.0 / norm;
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
  s->A_col_norm.assign(n, 0.0);
  s->A_row_norm.assign(m, 0.0);
  s->c = s->c_inv = 1.0;
}

void scale_problem(const CscMatrix& P_raw, const CscMatrix& A_raw, const c_float* q_raw,
                   c_int passes, Scaling* s, CscMatrix* P, CscMatrix* A, c_float* q) {
  const c_int n = P_raw.n, m = A_raw.m;
  std::copy(P_raw.x.begin(), P_raw.x.end(), P->x.begin());
  std::copy(A_raw.x.begin(), A_raw.x.end(), A->x.begin());
  std::copy(q_raw, q_raw + n, q);
  std::fill(s->D.begin(), s->D.end(), 1.0);
  std::fill(s->E.begin(), s->E.end(), 1.0);
  s->c = 1.0;
  Norms norms{s->P_col_norm, s->A_col_norm, s->A_row_norm};
  if (passes > 0) initial_norms(*P, *A, norms);
  c_float pending_cost = 1.0;  // cost factor not yet applied to P and q
  for (c_int pass = 0; pass < passes; ++pass) {
    for (c_int j = 0; j < n; ++j) s->D_pass[j] = equilibration_factor(larger(pending_cost * s->P_col_norm[j], s->A_col_norm[j]));
    for (c_int i = 0; i < m; ++i) s->E_pass[i] = equilibration_factor(s->A_row_norm[i]);
    apply_pass(s->D_pass.data(), s->E_pass.data(), pending_cost, P, A, q, norms);
    for (c_int j = 0; j < n; ++j) s->D[j] *= s->D_pass[j];
    for (c_int i = 0; i < m; ++i) s->E[i] *= s->E_pass[i];
    pending_cost = cost_factor(s->P_col_norm, q, n);
    s->c *= pending_cost;
  }
  if (pending_cost != 1.0) {
    for (c_float& v : P->x) v *= pending_cost;
    for (c_int j = 0; j < n; ++j) q[j] *= pending_cost;
  }
  for (c_int j = 0; j < n; ++j) s->D_inv[j] = 1.0 / s->D[j];
  for (c_int i = 0; i < m; ++i) s->E_inv[i] = 1.0 / s->E[i];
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
