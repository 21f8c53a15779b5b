#pragma once
// The last step before a command is published: within the limits of the car
// (the steering limit the controller was given, the speeds the drive can
// reach). A solver answer a little past its bound (its tolerance) is normal;
// each clamp is counted, so a record shows how often it happened.

#include <cmath>

namespace NodeCommon
{
// value limited to [lo, hi]; *clamps grows by one when that changed it. A
// value that is not a number stays (the nodes' own guards replace those).
inline double clampCommand(double value, double lo, double hi, long* clamps)
{
  if (value < lo || value > hi)
  {
    ++*clamps;
    return value < lo ? lo : hi;
  }
  return value;
}
}  // namespace NodeCommon
