/*
 * Sets the step size of each constraint row and retunes the common rho from the balance of primal
 * and dual residuals. Row kinds are determined first, set_rho_vectors turns them and s->rho into
 * per-row values, and change_rho hands the inverses to the KKT object before refactorising.
 * adapt_rho links the estimate to that change and leaves the factors alone while the estimate
 * stays near the current rho.
 */
#include "rho.h"

#include "default_settings.h"
#include "residuals.h"
#include "solver_state.h"
#include "vector_ops.h"

#include <algorithm>
#include <cmath>

namespace admm_qp
{

bool update_row_kinds(OSQPSolverState* s)
{
  bool changed = false;
  for (c_int i = 0; i < s->m; ++i)
  {
    RowKind kind = RowKind::kInequality;
    if (is_infinite_lower(s->l[i]) && is_infinite_upper(s->u[i]))
      kind = RowKind::kFree;
    else if (s->u[i] - s->l[i] < kEqualityTolerance)
      kind = RowKind::kEquality;
    // The comparison comes before the store, so one pass both detects a change and records the new
    // kind.
    changed = changed || kind != s->row_kind[i];
    s->row_kind[i] = kind;
  }
  return changed;
}

void set_rho_vectors(OSQPSolverState* s)
{
  for (c_int i = 0; i < s->m; ++i)
  {
    switch (s->row_kind[i])
    {
      case RowKind::kFree:
        s->rho_vec[i] = kRhoMin;
        break;
      case RowKind::kEquality:
        s->rho_vec[i] = kRhoEqualityFactor * s->rho;
        break;
      case RowKind::kInequality:
        s->rho_vec[i] = s->rho;
        break;
    }
    s->rho_inv_vec[i] = 1.0 / s->rho_vec[i];
  }
}

c_float compute_rho_estimate(const OSQPSolverState& s)
{
  if (s.m == 0)
    return s.rho;  // rho only acts on constraint rows
  const c_float prim = diff_norm_inf(s.Ax.data(), s.z.data(), s.m);
  const c_float prim_scale = std::max(norm_inf(s.Ax.data(), s.m), norm_inf(s.z.data(), s.m));
  c_float dual = 0.0;
  for (c_int j = 0; j < s.n; ++j)
    dual = max_abs(dual, s.Px[j] + s.q[j] + s.Aty[j]);
  const c_float dual_scale =
      std::max(std::max(norm_inf(s.Px.data(), s.n), norm_inf(s.Aty.data(), s.n)), norm_inf(s.q.data(), s.n));
  const c_float prim_rel = prim / (prim_scale + kDivisionGuard);
  const c_float dual_rel = dual / (dual_scale + kDivisionGuard);
  // With rho = 0.1, prim_rel = 0.04 and dual_rel = 0.01 the root is 2 and the estimate 0.2: a
  // lagging primal residual raises rho, a lagging dual one lowers it.
  const c_float estimate = s.rho * std::sqrt(prim_rel / dual_rel);
  // This test must precede the clipping, since std::max and std::min would pass a NaN first
  // argument straight through.
  if (std::isnan(estimate))
    return s.rho;  // both residuals zero (or not finite): no information
  return std::min(std::max(estimate, kRhoMin), kRhoMax);
}

bool change_rho(OSQPWorkspace* work, c_float rho_new)
{
  OSQPSolverState* s = work->state;
  s->rho = std::min(std::max(rho_new, kRhoMin), kRhoMax);
  work->settings->rho = s->rho;
  set_rho_vectors(s);
  s->kkt.set_rho_inverse(s->rho_inv_vec.data());
  return s->kkt.factorise();
}

bool adapt_rho(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  const c_float estimate = compute_rho_estimate(*s);
  work->info->rho_estimate = estimate;
  const c_float tolerance = work->settings->adaptive_rho_tolerance;
  // With rho = 0.1 and a tolerance of 5, only estimates above 0.5 or below 0.02 are worth a
  // refactorisation.
  if (estimate > s->rho * tolerance || estimate < s->rho / tolerance)
  {
    ++work->info->rho_updates;
    return change_rho(work, estimate);
  }
  return true;
}

}  // namespace admm_qp
