#pragma once
// When a node's loop says that a tick overran its period, and in what words:
// at most one warning a second, naming the overrun's size and how many ticks
// overran since the last warning. ROS-free: the loop hands in the times.

#include <cstdio>
#include <string>

namespace node_support
{
class OverrunWarning
{
public:
  // period_s: the loop's period; interval_s: the least time between two
  // warnings (a loop that keeps overrunning says so once a second).
  explicit OverrunWarning(double period_s, double interval_s = 1.0) : period_s_(period_s), interval_s_(interval_s) {}

  // A tick that took cycle_s (its work and the loop's own time, from the
  // start of its period) ended at now_s on a steady clock. The warning line
  // when one is due, "" otherwise (no overrun, or the last warning is less
  // than interval_s ago; such overruns are counted into the next line).
  std::string observe(double cycle_s, double now_s)
  {
    if (!(cycle_s > period_s_))
      return "";
    ++unreported_;
    if (warned_ && now_s - last_warning_s_ < interval_s_)
      return "";
    warned_ = true;
    last_warning_s_ = now_s;
    const int overruns = unreported_;
    unreported_ = 0;
    return line(cycle_s, overruns);
  }

private:
  std::string line(double cycle_s, int overruns) const
  {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Control tick took %.1f ms, %.1f ms longer than its %.1f ms period; the loop runs below %.1f Hz "
                  "(%d overrun%s since the last warning).",
                  cycle_s * 1e3, (cycle_s - period_s_) * 1e3, period_s_ * 1e3, 1.0 / period_s_, overruns,
                  overruns == 1 ? "" : "s");
    return text;
  }

  double period_s_;
  double interval_s_;
  bool warned_ = false;
  double last_warning_s_ = 0.0;
  int unreported_ = 0;
};
}  // namespace node_support
