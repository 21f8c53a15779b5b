#pragma once

namespace PathPlanner
{
// One point of a reference trajectory, and the form in which a node hands the
// car's pose to the planner (the planner reads only x and y then).
//   x, y  position in the track frame after scaling, m
//   yaw   heading of the track there, atan2(dy/dt, dx/dt), rad in [-pi, pi]
//   v     reference speed there, m/s
//   t     time stamp, s after the moment of sampling
struct PoseStamped
{
  double x;
  double y;
  double yaw;
  double v;
  double t;
};
}  // namespace PathPlanner
