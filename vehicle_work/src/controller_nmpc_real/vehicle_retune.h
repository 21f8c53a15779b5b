#pragma once
// Runtime tuning of the on-vehicle tick by parameter name, free of ROS: the
// values are applied to a copy of the tick's configuration with the
// parameters' start-up checks and rules (<vehicle_work/vehicle_params.h>,
// made from the node's schema), and the tick takes them only when all pass.

#include <string>

#include <node_support/profile_file.h>
#include <vehicle_work/vehicle_params.h>

#include "vehicle_tick.h"

namespace VehicleWork
{
// values: tunable parameters by name (any subset). "" once the tick took
// them; else why not ("parameter v_target must lie within ...", "unknown
// parameter max_steer" for one that is not tunable, or the rule broken), the
// tick unchanged.
inline std::string retuneByName(VehicleTick* tick, const ProfileFile::Entries& values)
{
  VehicleConfig tuned = tick->config();
  std::string why;
  if (!ProfileFile::apply(
          values, [&tuned](auto&& visit) { visitVehicleTunableParams(&tuned, visit); }, &why))
    return why;
  why = vehicleParamRuleRefusal(tuned);
  if (!why.empty())
    return why;
  tick->retune(tuned);
  return "";
}
}  // namespace VehicleWork
