// Check of a requested reset pose of the car simulator.
#pragma once

#include <string>

namespace vehicle_sim
{

// Bounds of a pose the simulator places the car at (the same as its start
// pose parameters).
struct ResetBounds
{
  double max_abs_position = 1e6;  // m
  double max_abs_yaw = 1e3;       // rad
};

// Why the pose (x, y, yaw) cannot be taken, naming each value that is not
// finite or beyond its bound, with the values printed exactly ("x = 1000001
// is beyond +-1000000 m"); "" when the pose is fine.
std::string resetPoseProblem(double x, double y, double yaw, const ResetBounds& bounds = ResetBounds());

// The shortest decimal text that reads back as exactly v (whole numbers
// below 1e15 in plain digits), "nan", "inf" or "-inf".
std::string exactText(double v);

}  // namespace vehicle_sim
