/*
 * Replays recorded ticks through one solver workspace, which lives until the replay object is
 * destroyed. The first tick creates it, and later ticks update its values in place before solving,
 * so results depend on the order of the ticks.
 */
#include "sequence_replay.h"

#include <cstdlib>

namespace qp_replay
{

SequenceReplay::~SequenceReplay()
{
  if (work_ != nullptr)
    osqp_cleanup(work_);
}

c_int SequenceReplay::set_up(const ReferenceTick& tick)
{
  const ReferenceSequence& s = sequence_;
  P_p_ = s.P_p, P_i_ = s.P_i, A_p_ = s.A_p, A_i_ = s.A_i;
  P_x_ = tick.P_x, A_x_ = tick.A_x, q_ = tick.q, l_ = tick.l, u_ = tick.u;
  csc* P = csc_matrix(s.n, s.n, static_cast<c_int>(P_x_.size()), P_x_.data(), P_i_.data(), P_p_.data());
  csc* A = csc_matrix(s.m, s.n, static_cast<c_int>(A_x_.size()), A_x_.data(), A_i_.data(), A_p_.data());
  OSQPData data{s.n, s.m, P, A, q_.data(), l_.data(), u_.data()};
  OSQPSettings settings;
  osqp_set_default_settings(&settings);
  settings.verbose = 0;
  // A fixed interval ties rho updates to the iteration count; in OSQP a zero interval is derived
  // from measured time, which varies between runs.
  settings.adaptive_rho_interval = 25;
  const c_int code = (P && A) ? osqp_setup(&work_, &data, &settings) : static_cast<c_int>(OSQP_MEM_ALLOC_ERROR);
  std::free(P);
  std::free(A);
  return code;
}

c_int SequenceReplay::run_tick(const ReferenceTick& tick)
{
  if (work_ == nullptr)
  {
    const c_int code = set_up(tick);
    return code != 0 ? code : osqp_solve(work_);
  }
  // The update and solve calls all run even after one fails, and the earliest non-zero code is
  // returned: codes 0, 1, 0, 2, 0 give 1.
  const auto first_error = [](c_int a, c_int b) { return a != 0 ? a : b; };
  c_int code = osqp_update_A(work_, tick.A_x.data(), nullptr, static_cast<c_int>(tick.A_x.size()));
  code = first_error(code, osqp_update_bounds(work_, tick.l.data(), tick.u.data()));
  code = first_error(code, osqp_update_P(work_, tick.P_x.data(), nullptr, static_cast<c_int>(tick.P_x.size())));
  code = first_error(code, osqp_update_lin_cost(work_, tick.q.data()));
  return first_error(code, osqp_solve(work_));
}

}  // namespace qp_replay
