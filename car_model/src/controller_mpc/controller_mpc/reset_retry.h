#pragma once
// How mpc_sim_node answers the outcome of each "simulator_reset" call. A
// simulator that is not there yet may still be starting: the node waits for
// it as long as it takes. A simulator that is there and refuses the start
// pose will most likely refuse it again: after `max_refusals` refusals the
// node gives up instead of asking for ever.

namespace SimControl
{
enum class ResetOutcome
{
  Accepted,
  Unavailable,  // no such service (yet), or the call did not reach it
  Refused       // the service is there and answered the call with a failure
};

enum class ResetNext
{
  Done,
  Retry,
  GiveUp
};

// Refused resets the node takes before it gives up (retry_period apart),
// unless told otherwise (SimConfig::max_reset_refusals).
constexpr int kMaxResetRefusals = 10;

class ResetRetry
{
public:
  explicit ResetRetry(int max_refusals) : max_refusals_(max_refusals) {}

  ResetNext after(ResetOutcome outcome)
  {
    if (outcome == ResetOutcome::Accepted)
      return ResetNext::Done;
    if (outcome == ResetOutcome::Refused && ++refusals_ >= max_refusals_)
      return ResetNext::GiveUp;
    return ResetNext::Retry;
  }

  int refusals() const { return refusals_; }
  int maxRefusals() const { return max_refusals_; }

private:
  int max_refusals_;
  int refusals_ = 0;
};
}  // namespace SimControl
