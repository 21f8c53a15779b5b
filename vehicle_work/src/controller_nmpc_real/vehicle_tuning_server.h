#pragma once
// Runtime tuning of the on-vehicle node: the parameters its schema marks
// tunable (the cost weights, v_target and the look-ahead step dt), through
// dynamic_reconfigure's protocol (the VehicleTuning class the build makes
// from the schema). A value is taken only when the start-up checks and rules
// take it; otherwise nothing changes and the previous values are published
// back (node_support/tuning_server.h). Changes land between two ticks.

#include <node_support/tuning_server.h>
#include <vehicle_work/VehicleTuningConfig.h>

#include "vehicle_retune.h"

namespace VehicleWork
{
using TuningServer = node_support::TuningServer<vehicle_work::VehicleTuningConfig>;
}  // namespace VehicleWork
