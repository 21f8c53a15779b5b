#pragma once
// The linear MPC controller's configuration as one record, and the built-in
// table of the simulator node. The node, its tick, the tests and the
// benchmark all take their numbers from here.

#include <controller_mpc/mpc_records.h>

namespace MPC
{
struct Configuration
{
  Parameters parameters;
  Model model;
  HardConstraint constraint;
  CostFunctionWeights weights;
};

// The simulator node: horizons 40 and 20 at dt 0.01 s, axle distances
// 0.125 m; every field not listed in the table is 0.
Configuration simulatorConfiguration();
}  // namespace MPC
