/*
 * Checks a transform before it is broadcast: the frame names must differ as exact strings, and one
 * NaN or infinite pose component is enough to reject the pose.
 */
#include "pose_frames.h"

#include <cmath>

namespace VehicleWork
{
std::string frameRefusal(const std::string& map_frame, const std::string& estimate_frame)
{
  if (map_frame != estimate_frame)
    return "";
  return "map_frame and estimate_frame are both \"" + map_frame +
         "\": a transform from a frame to itself is refused by every tf listener; give estimate_frame a name of its "
         "own";
}

bool broadcastablePose(double x, double y, double yaw)
{
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(yaw);
}
}  // namespace VehicleWork
