#pragma once
// What every consumer of the car's pose topics shares: the three topic names.
// Headings are brought into [-pi, pi] where differences are formed, by the
// rules of <planner_core/angles.h>.
//
// The pose arrives as three unpaired std_msgs/Float32 topics (x and y in
// metres in the track frame, heading in radians, any range); a consumer keeps
// the latest value of each, widened to double, and uses the three together at
// its own tick.

namespace PoseTopics
{
constexpr const char* kXTopic = "/the_x";
constexpr const char* kYTopic = "/the_y";
constexpr const char* kYawTopic = "/yaw";
constexpr int kQueueSize = 10;
}  // namespace PoseTopics
