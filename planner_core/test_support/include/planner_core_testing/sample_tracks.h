#pragma once

// Way-point lists for the planner's tests and benchmarks.

#include <geometry_msgs/Point.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace PathPlanner
{
namespace sample_tracks
{
inline geometry_msgs::Point point(double x, double y)
{
  geometry_msgs::Point p;
  p.x = x;
  p.y = y;
  p.z = 0.0;
  return p;
}

// n points of the closed curve r(phi) = radius (1 + 0.25 sin(3 phi)),
// counter-clockwise, the last repeating the first: bends of both signs.
inline std::vector<geometry_msgs::Point> wavyLoop(int n, double radius)
{
  std::vector<geometry_msgs::Point> points;
  const double two_pi = 2.0 * M_PI;
  for (int i = 0; i < n; ++i)
  {
    const double phi = (i == n - 1) ? 0.0 : two_pi * i / (n - 1);
    const double r = radius * (1.0 + 0.25 * std::sin(3.0 * phi));
    points.push_back(point(r * std::cos(phi), r * std::sin(phi)));
  }
  return points;
}

// n points of a random walk with steps of 0.5 to 1.5 and turns of up to
// +-0.6 rad, from a fixed seed (a small linear congruential generator, so
// every platform draws the same track).
inline std::vector<geometry_msgs::Point> randomWalk(int n, std::uint32_t seed)
{
  std::uint32_t state = seed;
  auto uniform = [&state]()
  {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  };
  std::vector<geometry_msgs::Point> points;
  double x = 0.0, y = 0.0, heading = 0.0;
  for (int i = 0; i < n; ++i)
  {
    points.push_back(point(x, y));
    heading += 1.2 * (uniform() - 0.5);
    const double step = 0.5 + uniform();
    x += step * std::cos(heading);
    y += step * std::sin(heading);
  }
  return points;
}

// (0,0), (1,0), ..., (n-1, 0): x(t) = t, y = 0.
inline std::vector<geometry_msgs::Point> straightLine(int n)
{
  std::vector<geometry_msgs::Point> points;
  for (int i = 0; i < n; ++i)
    points.push_back(point(i, 0.0));
  return points;
}
}  // namespace sample_tracks
}  // namespace PathPlanner
