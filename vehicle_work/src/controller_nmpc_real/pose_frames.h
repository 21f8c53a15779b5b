#pragma once
// The rules of the transform map_frame -> estimate_frame that the on-vehicle
// node broadcasts, free of ROS: every tf listener drops a transform from a
// frame to itself (TF_SELF_TRANSFORM) and one that is not finite
// (TF_NAN_INPUT), so the node refuses the first at start and never sends
// the second.

#include <string>

namespace VehicleWork
{
// Why the two frame names cannot make the node's transform; "" when they can.
std::string frameRefusal(const std::string& map_frame, const std::string& estimate_frame);

// The pose can be broadcast: x, y and yaw all finite.
bool broadcastablePose(double x, double y, double yaw);
}  // namespace VehicleWork
