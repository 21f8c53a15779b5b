#pragma once
// Headings as the rotation messages of the nodes' poses and transforms carry
// them (a rotation by the yaw about z), through tf2's LinearMath:
//   yawQuaternion(psi) = (0, 0, sin(psi/2), cos(psi/2)) as setRPY(0, 0, psi) makes it;
//   yawOf(q)           = the yaw of q's roll-pitch-yaw angles.
// A message quaternion whose squared length is off 1 by more than 0.1 is
// normalised first (with a warning), as the message conversions of tf do.

#include <cmath>

#include <geometry_msgs/Quaternion.h>
#include <ros/console.h>
#include <tf2/LinearMath/Matrix3x3.h>
#include <tf2/LinearMath/Quaternion.h>

namespace node_support
{
inline geometry_msgs::Quaternion yawQuaternion(double yaw)
{
  tf2::Quaternion q;
  q.setRPY(0.0, 0.0, yaw);
  geometry_msgs::Quaternion m;
  m.x = q.x();
  m.y = q.y();
  m.z = q.z();
  m.w = q.w();
  return m;
}

inline double yawOf(const geometry_msgs::Quaternion& m)
{
  constexpr double kLengthTolerance = 0.1;
  tf2::Quaternion q(m.x, m.y, m.z, m.w);
  if (std::fabs(q.length2() - 1.0) > kLengthTolerance)
  {
    ROS_WARN_THROTTLE(1.0, "quaternion (%g, %g, %g, %g) is not normalised; normalising it", m.x, m.y, m.z, m.w);
    q.normalize();
  }
  double roll = 0.0, pitch = 0.0, yaw = 0.0;
  tf2::Matrix3x3(q).getRPY(roll, pitch, yaw);
  return yaw;
}
}  // namespace node_support
