/*
 * Advances the scaled iterates by one ADMM iteration, working in the buffers of the solver state.
 * The steps hand results on through kkt_rhs, kkt_sol and z_tilde, so their order is fixed. The
 * changes of x and y stay behind in delta_x and delta_y.
 */
#include "admm_steps.h"

#include "solver_state.h"
#include "vector_isa.h"

#include <algorithm>
#include <cmath>

namespace admm_qp
{
namespace
{

ADMM_QP_BOTH_BUILDS void keep_previous_iterate(OSQPSolverState* s)
{
  // Swapping avoids a copy but leaves stale values in x, z and y, so the later steps read the
  // _prev vectors instead.
  s->x.swap(s->x_prev);
  s->z.swap(s->z_prev);
  s->y.swap(s->y_prev);
}

ADMM_QP_BOTH_BUILDS void compute_kkt_rhs(OSQPSolverState* s, double sigma)
{
  for (c_int j = 0; j < s->n; ++j)
    s->kkt_rhs[j] = sigma * s->x_prev[j] - s->q[j];
  for (c_int i = 0; i < s->m; ++i)
    s->kkt_rhs[s->n + i] = s->z_prev[i] - s->rho_inv_vec[i] * s->y_prev[i];
}

ADMM_QP_BOTH_BUILDS void update_xz_tilde(OSQPSolverState* s)
{
  s->kkt.solve(s->kkt_rhs.data(), s->kkt_sol.data());
  const c_float* nu = s->kkt_sol.data() + s->n;
  const c_float* rhs_z = s->kkt_rhs.data() + s->n;
  // The second block row gives A x~ = rhs_z + nu / rho, so z~ needs no product with A.
  for (c_int i = 0; i < s->m; ++i)
    s->z_tilde[i] = rhs_z[i] + s->rho_inv_vec[i] * nu[i];
}

ADMM_QP_BOTH_BUILDS void update_x(OSQPSolverState* s, double alpha)
{
  for (c_int j = 0; j < s->n; ++j)
  {
    s->x[j] = alpha * s->kkt_sol[j] + (1.0 - alpha) * s->x_prev[j];
    s->delta_x[j] = s->x[j] - s->x_prev[j];
  }
}

ADMM_QP_BOTH_BUILDS void update_z(OSQPSolverState* s, double alpha)
{
  for (c_int i = 0; i < s->m; ++i)
  {
    const c_float relaxed = alpha * s->z_tilde[i] + (1.0 - alpha) * s->z_prev[i];
    // update_y needs this relaxed value: z~ = 2, z_prev = 1 and alpha = 1.6 give 3.2 - 0.6 = 2.6.
    s->z_tilde[i] = relaxed;
    const c_float v = relaxed + s->rho_inv_vec[i] * s->y_prev[i];
    s->z[i] = std::min(std::max(v, s->l[i]), s->u[i]);
  }
}

ADMM_QP_BOTH_BUILDS void update_y(OSQPSolverState* s)
{
  for (c_int i = 0; i < s->m; ++i)
  {
    // Where the projection did not clip, z = relaxed + y_prev / rho, so delta_y = -y_prev and y
    // becomes zero up to rounding.
    s->delta_y[i] = s->rho_vec[i] * (s->z_tilde[i] - s->z[i]);
    s->y[i] = s->y_prev[i] + s->delta_y[i];
  }
}

ADMM_QP_BOTH_BUILDS void iteration_steps(OSQPSolverState* s, double sigma, double alpha)
{
  keep_previous_iterate(s);
  compute_kkt_rhs(s, sigma);
  update_xz_tilde(s);
  update_x(s, alpha);
  update_z(s, alpha);
  update_y(s);
}

void iteration_generic(OSQPSolverState* s, double sigma, double alpha)
{
  iteration_steps(s, sigma, alpha);
}

#if ADMM_QP_HAS_AVX2_BUILD
ADMM_QP_TARGET_AVX2 void iteration_avx2(OSQPSolverState* s, double sigma, double alpha)
{
  iteration_steps(s, sigma, alpha);
}
#endif

}  // namespace

void admm_iteration(OSQPSolverState* s, double sigma, double alpha)
{
#if ADMM_QP_HAS_AVX2_BUILD
  if (s->vector_isa == VectorIsa::kAvx2)
    return iteration_avx2(s, sigma, alpha);
#endif
  iteration_generic(s, sigma, alpha);
}

}  // namespace admm_qp
