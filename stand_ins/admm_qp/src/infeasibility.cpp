#include "infeasibility.h"

#include "default_settings.h"
#include "solver_state.h"
#include "vector_ops.h"

#include <algorithm>

namespace admm_qp
{
namespace
{

// Projects delta_y (in place, scaled) onto the polar of the recession cone
// of [l, u]: no positive entry on rows without upper bound, no negative one
// on rows without lower bound. Returns ||E delta_y||_inf.
c_float project_dual_direction(OSQPSolverState* s)
{
  for (c_int i = 0; i < s->m; ++i)
  {
    const bool no_upper = is_infinite_upper(s->u[i]), no_lower = is_infinite_lower(s->l[i]);
    if (no_upper && no_lower)
      s->delta_y[i] = 0.0;
    else if (no_upper)
      s->delta_y[i] = std::min(s->delta_y[i], 0.0);
    else if (no_lower)
      s->delta_y[i] = std::max(s->delta_y[i], 0.0);
  }
  return scaled_norm_inf(s->scaling.E.data(), s->delta_y.data(), s->m);
}

// u' max(dy, 0) + l' min(dy, 0) on the scaled data (after the projection an
// infinite bound only meets a zero entry).
c_float support_function(const OSQPSolverState& s)
{
  c_float sum = 0.0;
  for (c_int i = 0; i < s.m; ++i)
    sum += s.u[i] * std::max(s.delta_y[i], 0.0) + s.l[i] * std::min(s.delta_y[i], 0.0);
  return sum;
}

// E^-1 A dx within tol of the recession cone of [l, u].
bool constraint_direction_admissible(const OSQPSolverState& s, c_float tol)
{
  for (c_int i = 0; i < s.m; ++i)
  {
    const c_float adx = s.scaling.E_inv[i] * s.A_delta_x[i];
    if (!is_infinite_upper(s.u[i]) && adx > tol)
      return false;
    if (!is_infinite_lower(s.l[i]) && adx < -tol)
      return false;
  }
  return true;
}

}  // namespace

bool is_primal_infeasible(OSQPSolverState* s, c_float eps)
{
  if (s->m == 0)
    return false;
  const c_float norm = project_dual_direction(s);
  if (!(norm > kDivisionGuard))
    return false;
  if (!(support_function(*s) < eps * norm))
    return false;
  multiply_transposed(s->A, s->delta_y.data(), s->At_delta_y.data());
  return scaled_norm_inf(s->scaling.D_inv.data(), s->At_delta_y.data(), s->n) < eps * norm;
}

bool is_dual_infeasible(OSQPSolverState* s, c_float eps)
{
  const c_float norm = scaled_norm_inf(s->scaling.D.data(), s->delta_x.data(), s->n);
  if (!(norm > kDivisionGuard))
    return false;
  // The scaled cost is c times the original one.
  const c_float cost_eps = s->scaling.c * eps * norm;
  if (!(dot(s->q.data(), s->delta_x.data(), s->n) < cost_eps))
    return false;
  multiply_symmetric_upper(s->P, s->delta_x.data(), s->P_delta_x.data());
  if (!(scaled_norm_inf(s->scaling.D_inv.data(), s->P_delta_x.data(), s->n) < cost_eps))
    return false;
  multiply(s->A, s->delta_x.data(), s->A_delta_x.data());
  return constraint_direction_admissible(*s, eps * norm);
}

}  // namespace admm_qp
