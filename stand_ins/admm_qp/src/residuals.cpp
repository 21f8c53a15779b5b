/*
 * Forms the matrix products of the current scaled iterate and derives the residuals, their
 * tolerances and the objective value from them. compute_products has to run first:
 * compute_residuals and objective_value read Ax, Px and Aty from the state without refreshing
 * them, so after x or y moves they would work on stale products. One set of optional weights
 * switches the residual norms between scaled and original units.
 */
#include "residuals.h"

#include "solver_state.h"
#include "vector_ops.h"

#include <cmath>
#include <limits>

namespace admm_qp
{

void compute_products(OSQPSolverState* s)
{
  multiply(s->A, s->x.data(), s->Ax.data());
  multiply_symmetric_upper(s->P, s->x.data(), s->Px.data());
  multiply_transposed(s->A, s->y.data(), s->Aty.data());
}

namespace
{

// Unscaled: weights E^-1 on rows, c^-1 D^-1 on columns; scaled: all ones.
struct Weights
{
  const c_float* row = nullptr;
  const c_float* col = nullptr;
  c_float cost = 1.0;
};

c_float weighted_norm(const c_float* w, const c_float* v, c_int n)
{
  return w ? scaled_norm_inf(w, v, n) : norm_inf(v, n);
}

}  // namespace

Residuals compute_residuals(const OSQPSolverState& s, const OSQPSettings& settings, c_float relax)
{
  Weights w;
  if (!settings.scaled_termination)
  {
    w.row = s.scaling.E_inv.data();
    w.col = s.scaling.D_inv.data();
    w.cost = s.scaling.c_inv;
  }
  Residuals r;
  if (s.m > 0)
  {
    r.prim =
        w.row ? scaled_diff_norm_inf(w.row, s.Ax.data(), s.z.data(), s.m) : diff_norm_inf(s.Ax.data(), s.z.data(), s.m);
    const c_float scale_prim = max_abs(weighted_norm(w.row, s.Ax.data(), s.m), weighted_norm(w.row, s.z.data(), s.m));
    r.eps_prim = relax * settings.eps_abs + relax * settings.eps_rel * scale_prim;
  }
  else
  {
    r.eps_prim = std::numeric_limits<c_float>::infinity();  // nothing to violate
  }
  c_float dual = 0.0;
  for (c_int j = 0; j < s.n; ++j)
  {
    const c_float v = s.Px[j] + s.q[j] + s.Aty[j];
    dual = max_abs(dual, w.col ? w.col[j] * v : v);
  }
  // The cost factor is common to all columns, so it multiplies the finished norm once; scale_dual
  // gets the same factor below, which keeps residual and tolerance in the same units.
  r.dual = w.cost * dual;
  const c_float scale_dual =
      max_abs(max_abs(weighted_norm(w.col, s.Px.data(), s.n), weighted_norm(w.col, s.Aty.data(), s.n)),
              weighted_norm(w.col, s.q.data(), s.n));
  r.eps_dual = relax * settings.eps_abs + relax * settings.eps_rel * (w.cost * scale_dual);
  return r;
}

c_float objective_value(const OSQPSolverState& s)
{
  // D cancels between x~ = D^-1 x and P~ = c D P D, so only c is left to undo, whatever
  // scaled_termination says.
  return s.scaling.c_inv * (0.5 * dot(s.x.data(), s.Px.data(), s.n) + dot(s.q.data(), s.x.data(), s.n));
}

}  // namespace admm_qp
