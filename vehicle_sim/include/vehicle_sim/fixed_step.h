// Splitting a stretch of simulated time into the models' internal steps.
#pragma once

#include <algorithm>
#include <cmath>

namespace vehicle_sim
{

// One call simulates at most this many internal steps (a day at 1 ms).
constexpr double kMaxInternalSteps = 1e8;

// Splits dt seconds into *steps equal steps of *h <= step_s seconds; dt <= 0
// gives no step. Returns false when dt is not finite or needs more than
// kMaxInternalSteps steps.
inline bool splitIntoSteps(double dt, double step_s, int* steps, double* h)
{
  if (!std::isfinite(dt) || dt / step_s > kMaxInternalSteps)
    return false;
  *steps = dt > 0.0 ? std::max(1, static_cast<int>(std::ceil(dt / step_s - 1e-9))) : 0;
  *h = *steps > 0 ? dt / *steps : 0.0;
  return true;
}

}  // namespace vehicle_sim
