/*
 * Accepts options only with a finite, positive kinematic_lag and a finite, non-negative
 * w_steer_change.
 */
#include <vehicle_work/nmpc_options.h>

#include <cmath>

namespace NMPC
{
bool optionsValid(const Options& options)
{
  return std::isfinite(options.kinematic_lag) && options.kinematic_lag > 0.0 && std::isfinite(options.w_steer_change) &&
         options.w_steer_change >= 0.0;
}
}  // namespace NMPC
