/*
 * Brings the scaled problem and its KKT factorisation up to date, at setup and before a solve.
 * Both paths leave the KKT object with current matrix values and inverse rho before factorising.
 * Flags in the shared state limit the rework.
 */
#include "data_preparation.h"

#include "default_settings.h"
#include "rho.h"
#include "solver_state.h"

#include <algorithm>

namespace admm_qp {
namespace {

void rescale_everything(OSQPWorkspace* work) {
  OSQPSolverState* s = work->state;
  scale_problem(s->P_raw, s->A_raw, s->q_raw.data(), work->settings->scaling, &s->scaling, &s->P, &s->A,
                s->q.data());
  // Must follow scale_problem, which has just rewritten E.
  scale_bounds(s->scaling, s->l_raw.data(), s->u_raw.data(), s->m, s->l.data(), s->u.data());
}

}  // namespace

bool prepare_initial_data(OSQPWorkspace* work) {
  OSQPSolverState* s = work->state;
  update_row_kinds(s);
  s->rho = std::min(std::max(work->settings->rho, kRhoMin), kRhoMax);
  set_rho_vectors(s);
  rescale_everything(work);
  if (!s->kkt.analyse(s->P, s->A)) return false;
  s->kkt.set_matrix_values(s->P, s->A, work->settings->sigma);
  s->kkt.set_rho_inverse(s->rho_inv_vec.data());
  s->factorisation_valid = s->kkt.factorise();
  return s->factorisation_valid;
}

bool prepare_for_solve(OSQPWorkspace* work) {
  OSQPSolverState* s = work->state;
  DataFlags& f = s->flags;
  bool refactorise = !s->factorisation_valid;
  // New P or A values change D, E and c, so q and the bounds are rescaled too.
  if (f.P_changed || f.A_changed) {
    rescale_everything(work);
    s->kkt.set_matrix_values(s->P, s->A, work->settings->sigma);
    refactorise = true;
  } else {
    if (f.q_changed) scale_cost(s->scaling, s->q_raw.data(), s->n, s->q.data());
    if (f.bounds_changed)
      scale_bounds(s->scaling, s->l_raw.data(), s->u_raw.data(), s->m, s->l.data(), s->u.data());
  }
  // Outside the else, since row kinds can change along with P or A.
  if (f.bounds_changed && update_row_kinds(s)) {
    set_rho_vectors(s);
    s->kkt.set_rho_inverse(s->rho_inv_vec.data());
    refactorise = true;
  }
  // Cleared even if factorising fails: factorisation_valid is then false and forces the retry.
  f.P_changed = f.A_changed = f.q_changed = f.bounds_changed = false;
  if (refactorise) s->factorisation_valid = s->kkt.factorise();
  return s->factorisation_valid;
}

}  // namespace admm_qp
