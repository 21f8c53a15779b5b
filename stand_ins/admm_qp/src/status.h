// Status values and their texts in work->info.
#pragma once

#include <osqp.h>

namespace admm_qp
{

// Sets status_val and the matching status text.
void set_status(OSQPInfo* info, c_int status_val);

// Statuses for which the solution holds NaN instead of an iterate.
bool status_has_no_solution(c_int status_val);

}  // namespace admm_qp
