#pragma once
// What every consumer of the car's pose topics shares: the three topic names
// and the two ways headings are brought into [-pi, pi] where differences are
// formed.
//
// The pose arrives as three unpaired std_msgs/Float32 topics (x and y in
// metres in the track frame, heading in radians, any range); a consumer keeps
// the latest value of each, widened to double, and uses the three together at
// its own tick.

#include <cmath>

namespace PoseTopics
{
constexpr const char* kXTopic = "/the_x";
constexpr const char* kYTopic = "/the_y";
constexpr const char* kYawTopic = "/yaw";
constexpr int kQueueSize = 10;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Into [-pi, pi] by whole turns, as often as needed (minus 2*pi while above
// pi, plus 2*pi while below -pi). An angle of more than 64 turns is first
// reduced in one step, so that a wild value cannot stall the caller's tick.
// Not finite in, not finite out.
inline double wrapAngle(double angle)
{
  if (!std::isfinite(angle))
    return angle;
  if (std::fabs(angle) > 64.0 * kTwoPi)
    angle = std::remainder(angle, kTwoPi);
  while (angle > kPi)
    angle -= kTwoPi;
  while (angle < -kPi)
    angle += kTwoPi;
  return angle;
}

// One turn at most: minus 2*pi if above pi, then plus 2*pi if below -pi. Used
// for differences of two headings that each lie in [-pi, pi].
inline double wrapAngleOnce(double angle)
{
  if (angle > kPi)
    angle -= kTwoPi;
  if (angle < -kPi)
    angle += kTwoPi;
  return angle;
}
}  // namespace PoseTopics
