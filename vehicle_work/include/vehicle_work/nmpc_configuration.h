#pragma once
// The NMPC controller's configuration as one record, and the two built-in
// tables: the car's and the simulator bench's. The nodes, their ticks, the
// tests and the benchmarks all take their numbers from here.

#include <vehicle_work/nmpc_records.h>

namespace NMPC
{
struct Configuration
{
  Parameters parameters;
  Model model;
  HardConstraint constraint;
  CostFunctionWeights weights;
};

// The car: horizons 10 and 5 at dt 0.1 s, a 4.5 kg car of 0.32 m wheelbase.
Configuration onVehicleConfiguration();

// The simulator bench: horizons 2 and 1 at dt 0.05 s, a 3 kg car.
Configuration benchConfiguration();
}  // namespace NMPC
