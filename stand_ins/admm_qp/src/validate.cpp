/*
 * Checks what is handed to setup, and the bounds of later updates, before the solver relies on it.
 * The data checks run from cheap to detailed: sizes and pointers come first, because the later
 * loops index through them. Each check stops at its first fault, and nothing is modified apart
 * from the reported row.
 */
#include "validate.h"

#include "vector_ops.h"

#include <cmath>
#include <cstdio>

namespace admm_qp
{

void report_error(const char* caller, const char* message)
{
  std::fprintf(stderr, "ERROR in %s: %s\n", caller, message);
}

// The name in what only goes into the messages. rows and cols are the expected dimensions, which
// the header must match exactly.
bool csc_is_valid(const csc* M, c_int rows, c_int cols, const char* what)
{
  char text[160];
  if (M == nullptr || M->p == nullptr)
  {
    std::snprintf(text, sizeof text, "matrix %s missing", what);
    report_error("osqp_setup", text);
    return false;
  }
  // M->n is compared before p[cols] is read, so that index is the header's own last column start.
  // nzmax may exceed p[cols]; the spare entries are ignored.
  if (M->m != rows || M->n != cols || M->nzmax < 0 || M->p[0] != 0 || M->p[cols] > M->nzmax)
  {
    std::snprintf(text, sizeof text, "matrix %s has wrong dimensions or column starts", what);
    report_error("osqp_setup", text);
    return false;
  }
  // A matrix without entries, such as a zero P, may leave both arrays null.
  if (M->p[cols] > 0 && (M->i == nullptr || M->x == nullptr))
  {
    std::snprintf(text, sizeof text, "matrix %s has no row index or value array", what);
    report_error("osqp_setup", text);
    return false;
  }
  for (c_int j = 0; j < cols; ++j)
  {
    // Equal starts are fine and mean an empty column.
    if (M->p[j + 1] < M->p[j])
    {
      std::snprintf(text, sizeof text, "matrix %s: column starts decrease at column %lld", what, j);
      report_error("osqp_setup", text);
      return false;
    }
    for (c_int k = M->p[j]; k < M->p[j + 1]; ++k)
    {
      // With rows = 0 every index is out of range, so such a matrix can hold no entries.
      if (M->i[k] < 0 || M->i[k] >= rows)
      {
        std::snprintf(text, sizeof text, "matrix %s: row index out of range in column %lld", what, j);
        report_error("osqp_setup", text);
        return false;
      }
    }
  }
  return true;
}

// Expects a header that already passed csc_is_valid, since it follows p and i unchecked. Diagonal
// entries (row equal to column) are accepted.
bool csc_is_upper_triangular(const csc& P)
{
  for (c_int j = 0; j < P.n; ++j)
    for (c_int k = P.p[j]; k < P.p[j + 1]; ++k)
      if (P.i[k] > j)
        return false;
  return true;
}

// Two passes give NaN precedence: a NaN in row 5 is reported even if row 2 is crossed. bad_row
// names the first offending row, or is -1 when all are valid; with m = 0 neither array is read.
BoundsCheck check_bounds(const c_float* l, const c_float* u, c_int m, c_int* bad_row)
{
  for (c_int i = 0; i < m; ++i)
  {
    *bad_row = i;
    if (std::isnan(l[i]) || std::isnan(u[i]))
      return BoundsCheck::kNotANumber;
  }
  for (c_int i = 0; i < m; ++i)
  {
    *bad_row = i;
    // Equal finite bounds pass as an equality: l = u = 1 is valid, l = 2 with u = 1 is not. A row
    // open on both sides passes too.
    if (l[i] > u[i] || l[i] >= OSQP_INFTY || u[i] <= -OSQP_INFTY)
      return BoundsCheck::kCrossed;
  }
  *bad_row = -1;
  return BoundsCheck::kValid;
}

bool data_is_valid(const OSQPData* data)
{
  const char* caller = "osqp_setup";
  if (data == nullptr)
    return report_error(caller, "missing data"), false;
  if (data->n <= 0)
    return report_error(caller, "n must be positive"), false;
  if (data->m < 0)
    return report_error(caller, "m must not be negative"), false;
  // Must precede the triangle and finiteness tests, which walk these arrays.
  if (!csc_is_valid(data->P, data->n, data->n, "P") || !csc_is_valid(data->A, data->m, data->n, "A"))
    return false;
  if (!csc_is_upper_triangular(*data->P))
    return report_error(caller, "P is not upper triangular"), false;
  if (data->q == nullptr || (data->m > 0 && (data->l == nullptr || data->u == nullptr)))
    return report_error(caller, "missing q, l or u"), false;
  // Only the p[n] entries in use are tested, so values in the spare room up to nzmax do not
  // matter.
  if (!all_finite(data->P->x, data->P->p[data->n]) || !all_finite(data->A->x, data->A->p[data->n]) ||
      !all_finite(data->q, data->n))
    return report_error(caller, "P, A or q holds a value that is not finite"), false;
  // Bounds are left out of the finiteness test above because an infinite bound is how a one-sided
  // row is expressed.
  c_int row = -1;
  switch (check_bounds(data->l, data->u, data->m, &row))
  {
    case BoundsCheck::kNotANumber:
      return report_error(caller, "l or u holds NaN"), false;
    case BoundsCheck::kCrossed:
    {
      char text[96];
      std::snprintf(text, sizeof text, "lower bound above upper bound in row %lld", row);
      return report_error(caller, text), false;
    }
    case BoundsCheck::kValid:
      break;
  }
  return true;
}

bool settings_are_valid(const OSQPSettings* s)
{
  const char* caller = "osqp_setup";
  if (s == nullptr)
    return report_error(caller, "missing settings"), false;
  // Flags are compared with 0 and 1 exactly; other nonzero values do not count as true.
  const bool flags_ok = (s->adaptive_rho == 0 || s->adaptive_rho == 1) && (s->verbose == 0 || s->verbose == 1) &&
                        (s->warm_start == 0 || s->warm_start == 1) && (s->polish == 0 || s->polish == 1) &&
                        (s->scaled_termination == 0 || s->scaled_termination == 1);
  // Written so that NaN fails every test.
  const bool numbers_ok = s->rho > 0.0 && std::isfinite(s->rho) && s->sigma > 0.0 && std::isfinite(s->sigma) &&
                          s->scaling >= 0 && s->adaptive_rho_interval >= 0 && s->adaptive_rho_tolerance >= 1.0 &&
                          std::isfinite(s->adaptive_rho_tolerance) && s->max_iter > 0 && s->eps_abs >= 0.0 &&
                          s->eps_rel >= 0.0 && s->eps_abs + s->eps_rel > 0.0 &&
                          std::isfinite(s->eps_abs + s->eps_rel) && s->eps_prim_inf > 0.0 &&
                          std::isfinite(s->eps_prim_inf) && s->eps_dual_inf > 0.0 && std::isfinite(s->eps_dual_inf) &&
                          s->alpha > 0.0 && s->alpha < 2.0 && s->check_termination >= 0 && s->time_limit >= 0.0 &&
                          s->linsys_solver >= QDLDL_SOLVER && s->linsys_solver <= MKL_PARDISO_SOLVER;
  if (!flags_ok || !numbers_ok)
    return report_error(caller, "invalid settings"), false;
  return true;
}

}  // namespace admm_qp
