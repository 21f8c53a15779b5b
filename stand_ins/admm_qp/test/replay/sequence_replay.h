// Drives a solver workspace through a reference sequence the way the
// reference solver was driven: tick 0 sets up (default settings, verbose
// off, adaptive rho interval 25) and solves; every later tick hands over A
// (all values), the bounds, P (all values) and q, in this order, then solves
// in the same workspace (warm start).
#pragma once

#include "reference_sequence.h"

#include <osqp.h>

#include <vector>

namespace qp_replay
{

class SequenceReplay
{
public:
  explicit SequenceReplay(const ReferenceSequence& sequence) : sequence_(sequence) {}
  ~SequenceReplay();
  SequenceReplay(const SequenceReplay&) = delete;
  SequenceReplay& operator=(const SequenceReplay&) = delete;

  // 0, or the first non-zero return value of the calls of this tick.
  c_int run_tick(const ReferenceTick& tick);

  // Null before the first tick or after a failed setup.
  const OSQPWorkspace* workspace() const { return work_; }

private:
  c_int set_up(const ReferenceTick& tick);

  const ReferenceSequence& sequence_;
  OSQPWorkspace* work_ = nullptr;
  // Setup data (the solver copies it; kept for the csc headers' lifetime).
  std::vector<c_int> P_p_, P_i_, A_p_, A_i_;
  std::vector<c_float> P_x_, A_x_, q_, l_, u_;
};

}  // namespace qp_replay
