#include "scaling.h"

#include "default_settings.h"
#include "vector_isa.h"
#include "vector_ops.h"

#include <algorithm>
#include <cmath>

namespace admm_qp
{
namespace
{

ADMM_QP_BOTH_BUILDS c_float larger(c_float a, c_float b)
{
  return a > b ? a : b;
}

// A norm below kMinScaling counts as 1 (nothing to equilibrate), one above
// kMaxScaling as kMaxScaling.
ADMM_QP_BOTH_BUILDS c_float limited(c_float norm)
{
  const c_float raised = norm < kMinScaling ? 1.0 : norm;  // selects, no branch: the loops vectorise
  return raised > kMaxScaling ? kMaxScaling : raised;
}

// P <- diag(d) (cost P) diag(d) with the symmetric column norms of the
// result; every value is rounded as by the three products one after the
// other, so the factors come out the same as from separate sweeps.
ADMM_QP_BOTH_BUILDS void scale_symmetric(c_float cost, const c_float* d, CscMatrix* P, std::vector<c_float>* norms)
{
  std::fill(norms->begin(), norms->end(), 0.0);
  for (c_int j = 0; j < P->n; ++j)
  {
    for (c_int k = P->p[j]; k < P->p[j + 1]; ++k)
    {
      const c_int i = P->i[k];
      const c_float v = ((P->x[k] * cost) * d[i]) * d[j];
      P->x[k] = v;
      const c_float a = std::fabs(v);
      (*norms)[j] = larger((*norms)[j], a);
      if (i != j)
        (*norms)[i] = larger((*norms)[i], a);
    }
  }
}

// A <- diag(e) A diag(d) with the column norms (into col) and row norms
// (into row) of the result.
ADMM_QP_BOTH_BUILDS void scale_rectangular(const c_float* e, const c_float* d, CscMatrix* A, std::vector<c_float>* col,
                                           std::vector<c_float>* row)
{
  std::fill(row->begin(), row->end(), 0.0);
  for (c_int j = 0; j < A->n; ++j)
  {
    c_float c = 0.0;
    for (c_int k = A->p[j]; k < A->p[j + 1]; ++k)
    {
      const c_int i = A->i[k];
      const c_float v = (A->x[k] * e[i]) * d[j];
      A->x[k] = v;
      const c_float a = std::fabs(v);
      c = larger(c, a);
      (*row)[i] = larger((*row)[i], a);
    }
    (*col)[j] = c;
  }
}

// One Ruiz pass with the cost factor of the previous pass (pending, not yet
// applied to P) folded in: the KKT column norms of (pending P, A) are
// pending * norms of P (exact: scaling by a positive number commutes with
// the rounding of |.| and max) and those of A. The factors of this pass are
// applied and folded into D and E; the new norms of P (before this pass's
// cost factor) and of A are left in the buffers.
ADMM_QP_BOTH_BUILDS void equilibrate_once(c_float pending, Scaling* s, CscMatrix* P, CscMatrix* A, c_float* q)
{
  const std::size_t n = s->D.size(), m = s->E.size();
  for (std::size_t j = 0; j < n; ++j)
    s->D_pass[j] = 1.0 / std::sqrt(limited(larger(pending * s->P_col_norm[j], s->A_col_norm[j])));
  for (std::size_t i = 0; i < m; ++i)
    s->E_pass[i] = 1.0 / std::sqrt(limited(s->A_row_norm[i]));
  for (std::size_t j = 0; j < n; ++j)
    s->D[j] *= s->D_pass[j];
  for (std::size_t i = 0; i < m; ++i)
    s->E[i] *= s->E_pass[i];
  scale_symmetric(pending, s->D_pass.data(), P, &s->P_col_norm);
  scale_rectangular(s->E_pass.data(), s->D_pass.data(), A, &s->A_col_norm, &s->A_row_norm);
  for (std::size_t j = 0; j < n; ++j)
    q[j] = (q[j] * pending) * s->D_pass[j];
}

// Cost factor of one pass: 1 / max(mean column norm of P, ||q||_inf), where
// a ||q|| below kMinScaling counts as 1 (a cost without linear term is
// never scaled up for it).
ADMM_QP_BOTH_BUILDS c_float cost_factor(const Scaling& s, const c_float* q)
{
  const std::size_t n = s.D.size();
  c_float mean = 0.0;
  for (std::size_t j = 0; j < n; ++j)
    mean += s.P_col_norm[j];
  mean /= static_cast<c_float>(n);
  return 1.0 / limited(larger(mean, limited(norm_inf(q, static_cast<c_int>(n)))));
}

ADMM_QP_BOTH_BUILDS void scaling_steps(const CscMatrix& P_raw, const CscMatrix& A_raw, const c_float* q_raw,
                                       c_int passes, Scaling* s, CscMatrix* P, CscMatrix* A, c_float* q)
{
  const c_int n = P_raw.n;
  std::copy(P_raw.x.begin(), P_raw.x.end(), P->x.begin());
  std::copy(A_raw.x.begin(), A_raw.x.end(), A->x.begin());
  std::copy(q_raw, q_raw + n, q);
  std::fill(s->D.begin(), s->D.end(), 1.0);
  std::fill(s->E.begin(), s->E.end(), 1.0);
  s->c = 1.0;
  if (passes > 0)
  {
    // Norms of the data: factors of 1 leave the values as they are.
    std::fill(s->D_pass.begin(), s->D_pass.end(), 1.0);
    std::fill(s->E_pass.begin(), s->E_pass.end(), 1.0);
    scale_symmetric(1.0, s->D_pass.data(), P, &s->P_col_norm);
    scale_rectangular(s->E_pass.data(), s->D_pass.data(), A, &s->A_col_norm, &s->A_row_norm);
  }
  c_float pending = 1.0;
  for (c_int pass = 0; pass < passes; ++pass)
  {
    equilibrate_once(pending, s, P, A, q);
    pending = cost_factor(*s, q);
    s->c *= pending;
  }
  if (pending != 1.0)
  {
    for (c_float& v : P->x)
      v *= pending;
    for (c_int j = 0; j < n; ++j)
      q[j] *= pending;
  }
  for (std::size_t j = 0; j < s->D.size(); ++j)
    s->D_inv[j] = 1.0 / s->D[j];
  for (std::size_t i = 0; i < s->E.size(); ++i)
    s->E_inv[i] = 1.0 / s->E[i];
  s->c_inv = 1.0 / s->c;
}

void scaling_generic(const CscMatrix& P_raw, const CscMatrix& A_raw, const c_float* q_raw, c_int passes, Scaling* s,
                     CscMatrix* P, CscMatrix* A, c_float* q)
{
  scaling_steps(P_raw, A_raw, q_raw, passes, s, P, A, q);
}

#if ADMM_QP_HAS_AVX2_BUILD
ADMM_QP_TARGET_AVX2 void scaling_avx2(const CscMatrix& P_raw, const CscMatrix& A_raw, const c_float* q_raw,
                                      c_int passes, Scaling* s, CscMatrix* P, CscMatrix* A, c_float* q)
{
  scaling_steps(P_raw, A_raw, q_raw, passes, s, P, A, q);
}
#endif

}  // namespace

void init_scaling(c_int n, c_int m, Scaling* s)
{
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

void scale_problem(VectorIsa isa, const CscMatrix& P_raw, const CscMatrix& A_raw, const c_float* q_raw, c_int passes,
                   Scaling* s, CscMatrix* P, CscMatrix* A, c_float* q)
{
#if ADMM_QP_HAS_AVX2_BUILD
  if (isa == VectorIsa::kAvx2)
    return scaling_avx2(P_raw, A_raw, q_raw, passes, s, P, A, q);
#endif
  (void)isa;
  scaling_generic(P_raw, A_raw, q_raw, passes, s, P, A, q);
}

void scale_cost(const Scaling& s, const c_float* q_raw, c_int n, c_float* q)
{
  for (c_int j = 0; j < n; ++j)
    q[j] = s.c * (s.D[j] * q_raw[j]);
}

void scale_bounds(const Scaling& s, const c_float* l_raw, const c_float* u_raw, c_int m, c_float* l, c_float* u)
{
  for (c_int i = 0; i < m; ++i)
  {
    l[i] = s.E[i] * std::max(l_raw[i], -OSQP_INFTY);
    u[i] = s.E[i] * std::min(u_raw[i], OSQP_INFTY);
  }
}

}  // namespace admm_qp
