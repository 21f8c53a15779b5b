// Small dense vector helpers of the iteration (infinity norms, scaled
// copies). Plain loops over raw arrays; nothing allocates.
#pragma once

#include <osqp.h>

#include <cmath>

namespace admm_qp
{

// max(r, |v|) that propagates NaN (std::fmax would drop it), so that a
// diverged iterate can never look converged.
inline c_float max_abs(c_float r, c_float v)
{
  const c_float a = std::fabs(v);
  return (a > r || std::isnan(a)) ? a : r;
}

inline c_float norm_inf(const c_float* v, c_int n)
{
  c_float r = 0.0;
  for (c_int k = 0; k < n; ++k)
    r = max_abs(r, v[k]);
  return r;
}

// ||w .* v||_inf
inline c_float scaled_norm_inf(const c_float* w, const c_float* v, c_int n)
{
  c_float r = 0.0;
  for (c_int k = 0; k < n; ++k)
    r = max_abs(r, w[k] * v[k]);
  return r;
}

// ||w .* (a - b)||_inf
inline c_float scaled_diff_norm_inf(const c_float* w, const c_float* a, const c_float* b, c_int n)
{
  c_float r = 0.0;
  for (c_int k = 0; k < n; ++k)
    r = max_abs(r, w[k] * (a[k] - b[k]));
  return r;
}

// ||a - b||_inf
inline c_float diff_norm_inf(const c_float* a, const c_float* b, c_int n)
{
  c_float r = 0.0;
  for (c_int k = 0; k < n; ++k)
    r = max_abs(r, a[k] - b[k]);
  return r;
}

// out = s * w .* v
inline void scale_into(c_float s, const c_float* w, const c_float* v, c_int n, c_float* out)
{
  for (c_int k = 0; k < n; ++k)
    out[k] = s * w[k] * v[k];
}

inline c_float dot(const c_float* a, const c_float* b, c_int n)
{
  c_float r = 0.0;
  for (c_int k = 0; k < n; ++k)
    r += a[k] * b[k];
  return r;
}

inline bool all_finite(const c_float* v, c_int n)
{
  for (c_int k = 0; k < n; ++k)
    if (!std::isfinite(v[k]))
      return false;
  return true;
}

inline bool any_nan(const c_float* v, c_int n)
{
  for (c_int k = 0; k < n; ++k)
    if (std::isnan(v[k]))
      return true;
  return false;
}

// A scaled bound counts as infinite beyond OSQP_INFTY times the smallest
// scaling factor (OSQP_INFTY itself, scaled, stays beyond it).
constexpr c_float kInfiniteScaledBound = OSQP_INFTY * 1e-4;
inline bool is_infinite_lower(c_float l_scaled)
{
  return l_scaled < -kInfiniteScaledBound;
}
inline bool is_infinite_upper(c_float u_scaled)
{
  return u_scaled > kInfiniteScaledBound;
}

}  // namespace admm_qp
