// Value updates between solves. They only validate and record; the next
// solve rescales and refactorises as needed (data_preparation.h). Values
// that are refused (not finite, crossed bounds, a count that does not fit)
// make the call return OSQP_DATA_VALIDATION_ERROR, keep the previous values
// and make the next solves report "data invalid" until valid values of that
// item arrive.
#include "clock.h"
#include "solver_state.h"
#include "validate.h"
#include "vector_ops.h"

#include <osqp.h>

#include <algorithm>
#include <cstdio>

using namespace admm_qp;

namespace
{

// Starts the timing of one update call.
struct UpdateTimer
{
  explicit UpdateTimer(OSQPWorkspace* w) : work(w), start(std::chrono::steady_clock::now())
  {
    if (work->state->clear_update_time)
    {
      work->info->update_time = 0.0;
      work->state->clear_update_time = false;
    }
  }
  ~UpdateTimer() { work->info->update_time += seconds_since(start); }
  OSQPWorkspace* work;
  std::chrono::steady_clock::time_point start;
};

bool workspace_ready(const OSQPWorkspace* work, const char* caller)
{
  if (work != nullptr && work->state != nullptr)
    return true;
  report_error(caller, "workspace not initialised");
  return false;
}

// Copies values into v; true if any differed. values may point into v.
bool assign_if_changed(const c_float* values, std::vector<c_float>* v)
{
  if (std::equal(v->begin(), v->end(), values))
    return false;
  std::copy(values, values + v->size(), v->begin());
  return true;
}

// New values for the entries of a matrix of the setup: all of them in
// compressed-column order (idx null, count = nnz) or entry idx[k] := x[k].
// Returns whether the refusal (or 0) and sets *changed if a value differs.
c_int update_matrix(CscMatrix* M, const c_float* x_new, const c_int* idx, c_int count, bool* changed, bool* invalid,
                    const char* caller)
{
  const c_int nnz = M->nnz();
  bool shape_ok = x_new != nullptr && (idx ? (count >= 0 && count <= nnz) : count == nnz);
  for (c_int k = 0; shape_ok && idx && k < count; ++k)
    shape_ok = idx[k] >= 0 && idx[k] < nnz;
  if (!shape_ok)
  {
    report_error(caller, "values do not match the sparsity pattern of the setup");
    *invalid = true;
    return OSQP_DATA_VALIDATION_ERROR;
  }
  if (!all_finite(x_new, count))
  {
    report_error(caller, "value not finite; the previous values are kept and the next solve reports invalid data");
    *invalid = true;
    return OSQP_DATA_VALIDATION_ERROR;
  }
  if (idx == nullptr)
  {
    *changed = assign_if_changed(x_new, &M->x);
    *invalid = false;
    return 0;
  }
  *changed = false;
  for (c_int k = 0; k < count; ++k)
  {
    if (M->x[idx[k]] != x_new[k])
      *changed = true;
    M->x[idx[k]] = x_new[k];
  }
  return 0;
}

// A matrix update computes the scaling again with the q held now (unless
// neither the matrix nor q differ from what the current scaling was made
// of, when it would come out the same).
void record_matrix_update(OSQPSolverState* s, bool changed)
{
  DataFlags& f = s->flags;
  const bool q_moved = !std::equal(s->q_raw.begin(), s->q_raw.end(), s->q_for_scaling.begin());
  if (!changed && !q_moved && !f.scaling_stale)
    return;
  f.scaling_stale = true;
  if (q_moved)
    std::copy(s->q_raw.begin(), s->q_raw.end(), s->q_for_scaling.begin());
  f.q_changed = false;  // the new scaling scales the q held now
}

enum class Matrix
{
  kP,
  kA
};

c_int update_matrix_of(OSQPWorkspace* work, Matrix which, const c_float* x_new, const c_int* idx, c_int count)
{
  const char* caller = which == Matrix::kP ? "osqp_update_P" : "osqp_update_A";
  if (!workspace_ready(work, caller))
    return OSQP_WORKSPACE_NOT_INIT_ERROR;
  UpdateTimer timer(work);
  OSQPSolverState* s = work->state;
  DataFlags& f = s->flags;
  bool changed = false;
  const c_int code = which == Matrix::kP ? update_matrix(&s->P_raw, x_new, idx, count, &changed, &f.P_invalid, caller)
                                         : update_matrix(&s->A_raw, x_new, idx, count, &changed, &f.A_invalid, caller);
  if (code == 0)
    record_matrix_update(s, changed);
  return code;
}

// Validates a pair of bound vectors and stores them.
c_int store_bounds(OSQPWorkspace* work, const c_float* l, const c_float* u, const char* caller)
{
  OSQPSolverState* s = work->state;
  DataFlags& f = s->flags;
  c_int row = -1;
  switch (check_bounds(l, u, s->m, &row))
  {
    case BoundsCheck::kNotANumber:
      report_error(caller, "bound is NaN; the previous bounds are kept and the next solve reports invalid data");
      f.bounds_invalid = true;
      return OSQP_DATA_VALIDATION_ERROR;
    case BoundsCheck::kCrossed:
    {
      char text[96];
      std::snprintf(text, sizeof text, "lower bound above upper bound in row %lld", row);
      report_error(caller, text);
      f.bounds_invalid = true;
      return OSQP_DATA_VALIDATION_ERROR;
    }
    case BoundsCheck::kValid:
      break;
  }
  const bool l_changed = assign_if_changed(l, &s->l_raw);
  const bool u_changed = assign_if_changed(u, &s->u_raw);
  f.bounds_changed = f.bounds_changed || l_changed || u_changed;
  f.bounds_invalid = false;
  return 0;
}

}  // namespace

extern "C"
{
  c_int osqp_update_lin_cost(OSQPWorkspace* work, const c_float* q_new)
  {
    if (!workspace_ready(work, "osqp_update_lin_cost"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    UpdateTimer timer(work);
    OSQPSolverState* s = work->state;
    if (q_new == nullptr)
      return report_error("osqp_update_lin_cost", "missing q"), OSQP_DATA_VALIDATION_ERROR;
    if (!all_finite(q_new, s->n))
    {
      report_error("osqp_update_lin_cost",
                   "value not finite; the previous q is kept and the next solve reports invalid data");
      s->flags.q_invalid = true;
      return OSQP_DATA_VALIDATION_ERROR;
    }
    s->flags.q_changed = assign_if_changed(q_new, &s->q_raw) || s->flags.q_changed;
    s->flags.q_invalid = false;
    return 0;
  }

  c_int osqp_update_bounds(OSQPWorkspace* work, const c_float* l_new, const c_float* u_new)
  {
    if (!workspace_ready(work, "osqp_update_bounds"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    UpdateTimer timer(work);
    if (work->state->m > 0 && (l_new == nullptr || u_new == nullptr))
      return report_error("osqp_update_bounds", "missing l or u"), OSQP_DATA_VALIDATION_ERROR;
    return store_bounds(work, l_new, u_new, "osqp_update_bounds");
  }

  c_int osqp_update_lower_bound(OSQPWorkspace* work, const c_float* l_new)
  {
    if (!workspace_ready(work, "osqp_update_lower_bound"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    UpdateTimer timer(work);
    if (work->state->m > 0 && l_new == nullptr)
      return report_error("osqp_update_lower_bound", "missing l"), OSQP_DATA_VALIDATION_ERROR;
    return store_bounds(work, l_new, work->state->u_raw.data(), "osqp_update_lower_bound");
  }

  c_int osqp_update_upper_bound(OSQPWorkspace* work, const c_float* u_new)
  {
    if (!workspace_ready(work, "osqp_update_upper_bound"))
      return OSQP_WORKSPACE_NOT_INIT_ERROR;
    UpdateTimer timer(work);
    if (work->state->m > 0 && u_new == nullptr)
      return report_error("osqp_update_upper_bound", "missing u"), OSQP_DATA_VALIDATION_ERROR;
    return store_bounds(work, work->state->l_raw.data(), u_new, "osqp_update_upper_bound");
  }

  c_int osqp_update_P(OSQPWorkspace* work, const c_float* Px_new, const c_int* Px_new_idx, c_int P_new_n)
  {
    return update_matrix_of(work, Matrix::kP, Px_new, Px_new_idx, P_new_n);
  }

  c_int osqp_update_A(OSQPWorkspace* work, const c_float* Ax_new, const c_int* Ax_new_idx, c_int A_new_n)
  {
    return update_matrix_of(work, Matrix::kA, Ax_new, Ax_new_idx, A_new_n);
  }

  c_int osqp_update_P_A(OSQPWorkspace* work, const c_float* Px_new, const c_int* Px_new_idx, c_int P_new_n,
                        const c_float* Ax_new, const c_int* Ax_new_idx, c_int A_new_n)
  {
    const c_int p_code = osqp_update_P(work, Px_new, Px_new_idx, P_new_n);
    const c_int a_code = osqp_update_A(work, Ax_new, Ax_new_idx, A_new_n);
    return p_code != 0 ? p_code : a_code;
  }

}  // extern "C"
