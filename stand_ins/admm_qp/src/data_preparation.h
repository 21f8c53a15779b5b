// Bringing the scaled data and the KKT factorisation up to date before a
// solve. Updates only record what changed; the work happens here, once per
// solve: new P or A values -> new scaling (of P, A and the q held at that
// update, see DataFlags) and a numeric refactorisation; new q, l or u alone
// -> rescaled vectors; new bounds -> the rows classified again on the
// scaled bounds, and a refactorisation only if a row changed kind
// (equality, inequality, free).
#pragma once

#include <osqp.h>

namespace admm_qp
{

// Scales all data and factorises the KKT matrix (first time, at setup).
// False if the ordering or the factorisation fails.
bool prepare_initial_data(OSQPWorkspace* work);

// Computes a stale scaling now (an explicit warm start needs the scaling
// that the updates before it made), with q, l and u scaled by it.
void bring_scaling_up_to_date(OSQPWorkspace* work);

// Applies the recorded changes. False if the KKT matrix cannot be
// factorised (the next solve tries again).
bool prepare_for_solve(OSQPWorkspace* work);

}  // namespace admm_qp
