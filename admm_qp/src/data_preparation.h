// Bringing the scaled data and the KKT factorisation up to date before a
// solve. Updates only record what changed; the work happens here, once per
// solve: new P or A values -> new scaling of all data and a numeric
// refactorisation; new q, l or u alone -> rescaled vectors, and a
// refactorisation only if a row changed kind (equality, inequality, free).
#pragma once

#include <osqp.h>

namespace admm_qp {

// Scales all data and factorises the KKT matrix (first time, at setup).
// False if the ordering or the factorisation fails.
bool prepare_initial_data(OSQPWorkspace* work);

// Applies the recorded changes. False if the KKT matrix cannot be
// factorised (the next solve tries again).
bool prepare_for_solve(OSQPWorkspace* work);

}  // namespace admm_qp
