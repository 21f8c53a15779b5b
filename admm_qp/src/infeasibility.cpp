#include "infeasibility.h"

#include "solver_state.h"
#include "vector_ops.h"

#include <algorithm>
#include <cmath>

namespace admm_qp {
namespace {

// Smallest change of the iterates that is still taken as a direction.
constexpr c_float kDirectionFloor = 1e-30;

// Projects E delta_y onto the polar of the recession cone of [l, u] and
// returns its infinity norm; the projected scaled direction E^-1 dy is left
// in delta_y.
c_float project_dual_direction(OSQPSolverState* s) {
  c_float norm = 0.0;
  for (c_int i = 0; i < s->m; ++i) {
    c_float dy = s->scaling.E[i] * s->delta_y[i];
    if (is_infinite_bound(s->u_raw[i])) dy = std::min(dy, 0.0);
    if (is_infinite_bound(s->l_raw[i])) dy = std::max(dy, 0.0);
    s->delta_y[i] = s->scaling.E_inv[i] * dy;
    norm = max_abs(norm, dy);
  }
  return norm;
}

// u' max(dy, 0) + l' min(dy, 0) for the projected dy (infinite bounds meet
// only zero entries and are skipped).
c_float support_function(const OSQPSolverState& s) {
  c_float sum = 0.0;
  for (c_int i = 0; i < s.m; ++i) {
    const c_float dy = s.scaling.E[i] * s.delta_y[i];
    if (dy > 0.0 && !is_infinite_bound(s.u_raw[i])) sum += s.u_raw[i] * dy;
    if (dy < 0.0 && !is_infinite_bound(s.l_raw[i])) sum += s.l_raw[i] * dy;
  }
  return sum;
}

bool constraint_direction_admissible(const OSQPSolverState& s, c_float tol) {
  for (c_int i = 0; i < s.m; ++i) {
    const c_float adx = s.scaling.E_inv[i] * s.A_delta_x[i];
    const bool l_finite = !is_infinite_bound(s.l_raw[i]);
    const bool u_finite = !is_infinite_bound(s.u_raw[i]);
    if (u_finite && adx > tol) return false;
    if (l_finite && adx < -tol) return false;
  }
  return true;
}

}  // namespace

bool is_primal_infeasible(OSQPSolverState* s, c_float eps) {
  if (s->m == 0) return false;
  const c_float norm = project_dual_direction(s);
  if (!(norm > kDirectionFloor)) return false;
  if (support_function(*s) > -eps * norm) return false;
  multiply_transposed(s->A, s->delta_y.data(), s->At_delta_y.data());
  return scaled_norm_inf(s->scaling.D_inv.data(), s->At_delta_y.data(), s->n) <= eps * norm;
}

bool is_dual_infeasible(OSQPSolverState* s, c_float eps) {
  const c_float norm = scaled_norm_inf(s->scaling.D.data(), s->delta_x.data(), s->n);
  if (!(norm > kDirectionFloor)) return false;
  if (dot(s->q.data(), s->delta_x.data(), s->n) > -eps * norm) return false;
  multiply_symmetric_upper(s->P, s->delta_x.data(), s->P_delta_x.data());
  if (!(scaled_norm_inf(s->scaling.D_inv.data(), s->P_delta_x.data(), s->n) <= eps * norm)) return false;
  multiply(s->A, s->delta_x.data(), s->A_delta_x.data());
  return constraint_direction_admissible(*s, eps * norm);
}

}  // namespace admm_qp
