/*
 * Turns the raw problem data into scaled data and a matching KKT factorisation, in full at setup
 * and by recorded changes before a solve. Flags in the solver state decide what is redone;
 * kkt_values_stale carries an early rescaling over to the next solve.
 */
#include "data_preparation.h"

#include "default_settings.h"
#include "rho.h"
#include "solver_state.h"

#include <algorithm>

namespace admm_qp
{
namespace
{

// Scaling of P, A and the q held at the last matrix update; the scaled q
// is that of q_for_scaling until a newer q is scaled over it.
void compute_scaling(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  scale_problem(s->vector_isa, s->P_raw, s->A_raw, s->q_for_scaling.data(), work->settings->scaling, &s->scaling, &s->P,
                &s->A, s->q.data());
}

void scale_bounds_of(OSQPSolverState* s)
{
  scale_bounds(s->scaling, s->l_raw.data(), s->u_raw.data(), s->m, s->l.data(), s->u.data());
}

}  // namespace

bool prepare_initial_data(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  compute_scaling(work);
  scale_bounds_of(s);
  update_row_kinds(s);
  s->rho = std::min(std::max(work->settings->rho, kRhoMin), kRhoMax);
  // The clamped value is written back so that settings and state agree: 1e-9 becomes 1e-6 in both.
  work->settings->rho = s->rho;
  set_rho_vectors(s);
  // analyse() assigns the slots that the two setters below write to, so it comes first.
  if (!s->kkt.analyse(s->P, s->A))
    return false;
  s->kkt.set_matrix_values(s->P, s->A, work->settings->sigma);
  s->kkt.set_rho_inverse(s->rho_inv_vec.data());
  s->factorisation_valid = s->kkt.factorise();
  return s->factorisation_valid;
}

void bring_scaling_up_to_date(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  DataFlags& f = s->flags;
  if (!f.scaling_stale)
    return;
  compute_scaling(work);
  // compute_scaling() has just rewritten the scaled q from q_for_scaling, so a newer q_raw has to
  // be scaled over it.
  if (f.q_changed)
    scale_cost(s->scaling, s->q_raw.data(), s->n, s->q.data());
  scale_bounds_of(s);
  // bounds_changed stays set, so prepare_for_solve() still classifies the rows again.
  f.scaling_stale = f.q_changed = false;
  s->kkt_values_stale = true;
}

bool prepare_for_solve(OSQPWorkspace* work)
{
  OSQPSolverState* s = work->state;
  DataFlags& f = s->flags;
  bring_scaling_up_to_date(work);
  if (f.q_changed)
    scale_cost(s->scaling, s->q_raw.data(), s->n, s->q.data());
  // After a failed factorisation factorisation_valid is false, so the next solve retries even if
  // no data changed.
  bool refactorise = !s->factorisation_valid || s->kkt_values_stale;
  if (s->kkt_values_stale)
    s->kkt.set_matrix_values(s->P, s->A, work->settings->sigma);
  if (f.bounds_changed)
  {
    scale_bounds_of(s);
    if (update_row_kinds(s))
    {
      set_rho_vectors(s);
      s->kkt.set_rho_inverse(s->rho_inv_vec.data());
      refactorise = true;
    }
  }
  f.q_changed = f.bounds_changed = false;
  s->kkt_values_stale = false;
  if (refactorise)
    s->factorisation_valid = s->kkt.factorise();
  return s->factorisation_valid;
}

}  // namespace admm_qp
