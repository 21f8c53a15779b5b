#pragma once
// A scripted input sequence for replaying a node's tick: a car driving along
// a track's polyline at a set speed, with a slowly swaying lateral offset and
// heading error, ticks without a pose, a few abnormal speed readings and a
// steering-angle reading. The sequence depends only on the track file and
// the arguments, so the commands a tick answers it with can be pinned.

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ScriptedDrive
{
struct Input
{
  bool has_pose;
  double x, y, yaw;  // m, m, rad
  bool has_speed;
  double speed;  // m/s
  bool has_angle;
  double angle_deg;  // deg
};

struct Point
{
  double x, y;
};

// The number pairs of a track file ("x y" or "x,y" per line).
inline std::vector<Point> readPoints(const std::string& path)
{
  std::vector<Point> points;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
  {
    for (char& c : line)
      if (c == ',')
        c = ' ';
    std::istringstream fields(line);
    Point p{};
    if (fields >> p.x >> p.y)
      points.push_back(p);
  }
  return points;
}

// `ticks` inputs dt apart for a car moving at `speed` along the polyline of
// `points` scaled by `scale` (stopping at its end). Every 7th tick carries no
// pose, every 50th speed reading is abnormal (7 m/s), every 3rd tick carries
// no speed reading.
inline std::vector<Input> drive(const std::vector<Point>& points, double scale, double speed, double dt, int ticks)
{
  std::vector<Input> inputs;
  size_t segment = 0;
  double along = 0.0;  // m into the current segment
  for (int k = 0; k < ticks; ++k)
  {
    double remaining = speed * dt;
    while (segment + 1 < points.size())
    {
      const double dx = (points[segment + 1].x - points[segment].x) * scale;
      const double dy = (points[segment + 1].y - points[segment].y) * scale;
      const double length = std::hypot(dx, dy);
      if (along + remaining <= length)
      {
        along += remaining;
        break;
      }
      remaining -= length - along;
      along = 0.0;
      ++segment;
    }
    const size_t next = segment + 1 < points.size() ? segment + 1 : segment;
    const size_t from = next == segment && segment > 0 ? segment - 1 : segment;
    const double dx = (points[next].x - points[from].x) * scale;
    const double dy = (points[next].y - points[from].y) * scale;
    const double length = std::hypot(dx, dy);
    const double heading = std::atan2(dy, dx);
    const double f = next == segment || length == 0.0 ? 1.0 : along / length;
    const double offset = 0.05 * std::sin(0.031 * k);
    Input in{};
    in.has_pose = k % 7 != 3;
    in.x = points[from].x * scale + f * dx - offset * std::sin(heading);
    in.y = points[from].y * scale + f * dy + offset * std::cos(heading);
    in.yaw = heading + 0.04 * std::sin(0.047 * k);
    in.has_speed = k % 3 != 1;
    in.speed = k % 50 == 17 ? 7.0 : speed * (1.0 + 0.05 * std::sin(0.013 * k));
    in.has_angle = k % 2 == 0;
    in.angle_deg = 12.0 * std::sin(0.021 * k);
    inputs.push_back(in);
  }
  return inputs;
}
}  // namespace ScriptedDrive
