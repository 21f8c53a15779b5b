/*
 * Maps a status value to its text and to the answer whether an iterate may be reported. A new
 * status needs an entry in both switches where the defaults do not fit: they give "unsolved" and
 * "has a solution".
 */
#include "status.h"

#include <cstdio>

namespace admm_qp
{
namespace
{

const char* status_text(c_int status_val)
{
  switch (status_val)
  {
    case OSQP_SOLVED:
      return "solved";
    case OSQP_SOLVED_INACCURATE:
      return "solved inaccurate";
    case OSQP_PRIMAL_INFEASIBLE:
      return "primal infeasible";
    case OSQP_PRIMAL_INFEASIBLE_INACCURATE:
      return "primal infeasible inaccurate";
    case OSQP_DUAL_INFEASIBLE:
      return "dual infeasible";
    case OSQP_DUAL_INFEASIBLE_INACCURATE:
      return "dual infeasible inaccurate";
    case OSQP_MAX_ITER_REACHED:
      return "maximum iterations reached";
    case OSQP_TIME_LIMIT_REACHED:
      return "run time limit reached";
    case OSQP_SIGINT:
      return "interrupted";
    case OSQP_NON_CVX:
      return "non convex or diverged";
    case OSQP_DATA_INVALID:
      return "data invalid";
    default:
      return "unsolved";
  }
}

}  // namespace

void set_status(OSQPInfo* info, c_int status_val)
{
  info->status_val = status_val;
  // A text longer than info->status would be cut, but it stays terminated.
  std::snprintf(info->status, sizeof info->status, "%s", status_text(status_val));
}

bool status_has_no_solution(c_int status_val)
{
  switch (status_val)
  {
    case OSQP_PRIMAL_INFEASIBLE:
    case OSQP_PRIMAL_INFEASIBLE_INACCURATE:
    case OSQP_DUAL_INFEASIBLE:
    case OSQP_DUAL_INFEASIBLE_INACCURATE:
    case OSQP_NON_CVX:
    case OSQP_DATA_INVALID:
      return true;
    // Reached limits, an interruption and inaccurate solutions end up here, so their last iterate
    // still counts as a solution.
    default:
      return false;
  }
}

}  // namespace admm_qp
