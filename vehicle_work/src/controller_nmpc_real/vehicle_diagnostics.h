#pragma once
// The on-vehicle node's statuses on "/diagnostics": "controller" (its time
// per tick, the solver's statuses, the steering guards), "inputs" (the age
// of each pose topic, and of the oldest as "pose") and "safety stops" (each stop's state),
// beside the tick rate of node_support::TickDiagnostics.

#include <node_support/input_clock.h>
#include <node_support/tick_diagnostics.h>

#include "vehicle_tick.h"

namespace VehicleWork
{
class VehicleDiagnostics
{
public:
  // clock: the one the tick's input times are on.
  VehicleDiagnostics(ros::NodeHandle& nh, const VehicleTick& tick, node_support::InputClock* clock);

  // After each tick.
  void observe(const VehicleRecord& rec);

private:
  void reportController(node_support::DiagnosticStatus& s) const;
  void reportInputs(node_support::DiagnosticStatus& s) const;
  void reportSafetyStops(node_support::DiagnosticStatus& s) const;

  const VehicleTick& tick_;
  node_support::InputClock* clock_;
  node_support::TickDiagnostics diagnostics_;
  double t_ctrl_ = 0.0, t_ctrl_max_ = 0.0;  // s, processor time of the controller
  long solved_ = 0, solver_errors_ = 0, refused_ = 0;
  int last_code_ = 0;
  long no_answer_ = 0, corrected_ = 0;
  double reject_count_ = 0.0;
};
}  // namespace VehicleWork
