#pragma once
// Diagnostics of a node built around a tick, on "/diagnostics" through
// diagnostic_updater: a status "<node>: tick rate" that compares the ticks
// counted with tick() against the expected rate, and the node's own statuses
// added with add(). They go out every ~diagnostic_period seconds (1 s unless
// set) from a timer of the node's own callback queue, and at once on
// publishNow() (a safety stop beginning or ending).
//
//   node_support::TickDiagnostics diag(nh, "none", 50.0);
//   diag.add("control", [&](node_support::DiagnosticStatus& s) {
//     s.summary(s.OK, "tracking");
//     s.add("guards", counters.guards);
//   });
//   ... each tick: diag.tick();
//
// ROS only: the figures come from the tick's own counters, which know
// nothing of this.
#include <limits>
#include <string>
#include <utility>

#include <diagnostic_updater/diagnostic_updater.h>
#include <diagnostic_updater/update_functions.h>
#include <ros/ros.h>

namespace node_support
{
using DiagnosticStatus = diagnostic_updater::DiagnosticStatusWrapper;

class TickDiagnostics
{
public:
  // expected_rate_hz: the rate the node's tick should keep (a status
  // outside +-10 % of it warns); 0 expects no rate, only ticks.
  TickDiagnostics(ros::NodeHandle& nh, const std::string& hardware_id, double expected_rate_hz,
                  const std::string& rate_name = "tick rate")
      : min_hz_(expected_rate_hz),
        max_hz_(expected_rate_hz > 0.0 ? expected_rate_hz : std::numeric_limits<double>::infinity()),
        updater_(nh, ros::NodeHandle("~")),
        rate_(diagnostic_updater::FrequencyStatusParam(&min_hz_, &max_hz_, 0.1, 5), rate_name)
  {
    updater_.setHardwareID(hardware_id);
    updater_.add(rate_);
    timer_ = nh.createTimer(ros::Duration(updater_.getPeriod()), [this](const ros::TimerEvent&) { updater_.update(); });
  }
  TickDiagnostics(const TickDiagnostics&) = delete;
  TickDiagnostics& operator=(const TickDiagnostics&) = delete;

  // fill(DiagnosticStatus&) sets the summary and the values of one status.
  template <class Fill>
  void add(const std::string& name, Fill fill)
  {
    updater_.add(name, std::move(fill));
  }

  void tick() { rate_.tick(); }
  void publishNow() { updater_.force_update(); }

private:
  double min_hz_, max_hz_;
  diagnostic_updater::Updater updater_;
  diagnostic_updater::FrequencyStatus rate_;
  ros::Timer timer_;
};

// The age of an input (s since it last arrived; infinite: never) as a value,
// and a warning on the status when it is older than stale_after_s.
inline void reportInputAge(DiagnosticStatus& s, const std::string& input, double age_s, double stale_after_s)
{
  s.add(input + " age (s)", age_s);
  if (!(age_s <= stale_after_s))
    s.mergeSummaryf(DiagnosticStatus::WARN, "%s stale", input.c_str());
}

// A safety stop as a value, and a warning while it holds the car.
//   enabled: the stop is switched on; active: it commands speed 0 now
inline void reportSafetyStop(DiagnosticStatus& s, const std::string& stop, bool enabled, bool active)
{
  s.add(stop, !enabled ? "off" : active ? "STOPPED (speed 0)" : "armed");
  if (active)
    s.mergeSummaryf(DiagnosticStatus::WARN, "%s: speed 0", stop.c_str());
}
}  // namespace node_support
