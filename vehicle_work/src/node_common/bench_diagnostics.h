#pragma once
// The bench nodes' statuses on "/diagnostics" (nmpc_bench_node and
// pursuit_node both run as "controller_..."): the tick rate of
// node_support::TickDiagnostics and "controller": the ticks, those without a
// finite steering answer (the previous command stood, or none was sent), the
// solver's last code where there is a solver, and the distance to the
// track's end.

#include <node_support/tick_diagnostics.h>

namespace BenchDiagnostics
{
class ControllerStatus
{
public:
  ControllerStatus(ros::NodeHandle& nh, double rate_hz) : diagnostics_(nh, "none", rate_hz)
  {
    diagnostics_.add("controller", [this](node_support::DiagnosticStatus& s) { report(s); });
  }

  // After each tick that ran the controller. solver_code: the solver's
  // return (0: ran through), or 0 where the node has no solver;
  // clamp_count: commands clamped to the steering limit so far.
  void observe(bool finite_answer, int solver_code, double goal_distance, long clamp_count = 0)
  {
    clamp_count_ = clamp_count;
    diagnostics_.tick();
    ++ticks_;
    if (!finite_answer)
      ++not_finite_;
    last_finite_ = finite_answer;
    last_code_ = solver_code;
    goal_distance_ = goal_distance;
  }

private:
  void report(node_support::DiagnosticStatus& s) const
  {
    s.summary(s.OK, ticks_ > 0 ? "controlling" : "waiting for the pose and the path");
    s.add("ticks", ticks_);
    s.add("ticks without a finite steering answer", not_finite_);
    s.add("last solver code", last_code_);
    s.add("distance to the track's end (m)", goal_distance_);
    s.add("commands clamped to the steering limit", clamp_count_);
    if (!last_finite_)
      s.mergeSummary(s.WARN, "no finite steering answer on the last tick");
  }

  node_support::TickDiagnostics diagnostics_;
  long ticks_ = 0, not_finite_ = 0, clamp_count_ = 0;
  bool last_finite_ = true;
  int last_code_ = 0;
  double goal_distance_ = 0.0;
};
}  // namespace BenchDiagnostics
