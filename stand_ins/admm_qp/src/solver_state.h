// Everything a workspace holds besides the public records: the unscaled
// data as handed over, the scaled data the iteration runs on, the KKT
// factorisation, the iterates and every buffer of the iteration. All of it
// is sized in osqp_setup and only reused afterwards.
#pragma once

#include "kkt_system.h"
#include "scaling.h"
#include "sparse_matrix.h"
#include "vector_isa.h"

#include <osqp.h>

#include <chrono>
#include <vector>

namespace admm_qp
{

// Row kinds that decide the per-row rho.
enum class RowKind : signed char
{
  kFree,
  kInequality,
  kEquality
};

// What an update changed or rejected since the last solve. A rejected item
// (non-finite values, l > u, wrong count) keeps its previous values and
// makes every solve end with OSQP_DATA_INVALID until it is handed over
// again in full with valid values.
//
// New P or A values make the scaling stale: it is computed again from P, A
// and the q held at the time of that update (q_for_scaling), as if it were
// computed inside the update call; a q handed over later is scaled with
// that scaling. The scaled iterates are kept as they are.
struct DataFlags
{
  bool scaling_stale = false;   // P or A changed: new scaling, scaled P, A, q, l, u, KKT values
  bool q_changed = false;       // q_raw differs from what the scaled q was made of
  bool bounds_changed = false;  // bounds handed over: rescale and reclassify the rows
  bool P_invalid = false, A_invalid = false, q_invalid = false, bounds_invalid = false;

  bool any_invalid() const { return P_invalid || A_invalid || q_invalid || bounds_invalid; }
};

}  // namespace admm_qp

struct OSQPSolverState
{
  c_int n = 0, m = 0;
  admm_qp::VectorIsa vector_isa = admm_qp::VectorIsa::kGeneric;  // chosen at setup

  // Unscaled data (the public work->data points into these).
  admm_qp::CscMatrix P_raw, A_raw;
  std::vector<c_float> q_raw, l_raw, u_raw;
  std::vector<c_float> q_for_scaling;  // q held at the last P or A update
  csc* P_header = nullptr;
  csc* A_header = nullptr;

  // Scaled data.
  admm_qp::Scaling scaling;
  admm_qp::CscMatrix P, A;
  std::vector<c_float> q, l, u;

  // Step sizes.
  c_float rho = 0.0;
  std::vector<c_float> rho_vec, rho_inv_vec;
  std::vector<admm_qp::RowKind> row_kind;

  admm_qp::KktSystem kkt;
  bool factorisation_valid = false;
  bool kkt_values_stale = false;  // scaled P, A changed since the KKT values were written
  admm_qp::DataFlags flags;

  // Scaled iterates and the previous ones; x, z, y are also the start of
  // the next solve (zero after a solve without solution).
  std::vector<c_float> x, z, y, x_prev, z_prev, y_prev;
  std::vector<c_float> kkt_rhs, kkt_sol;  // n + m: right-hand side, solution (x~, nu)
  std::vector<c_float> z_tilde;
  // Products of the current iterate (scaled): A x, P x, A' y.
  std::vector<c_float> Ax, Px, Aty;
  // Infeasibility checks: differences of iterates and their products.
  std::vector<c_float> delta_x, delta_y, P_delta_x, A_delta_x, At_delta_y;

  // Public solution arrays.
  std::vector<c_float> solution_x, solution_y;

  std::chrono::steady_clock::time_point solve_start;
  c_float pending_setup_time = 0.0;  // reported in run_time of the first solve
  bool clear_update_time = false;    // the next update starts a new update_time
  long solves = 0;
};
