/*
 * Drops points that repeat their neighbour from a track and sums its length, both starting at a
 * given index, so earlier points neither change nor count.
 */
#include "planner_core/track_shape.h"

#include <cmath>

namespace PathPlanner
{
std::size_t dropRepeatedPoints(std::vector<geometry_msgs::Point>* points, std::size_t from)
{
  std::vector<geometry_msgs::Point>& p = *points;
  if (p.size() <= from + 1)
    return 0;
  std::size_t kept = from + 1;
  for (std::size_t i = from + 1; i < p.size(); ++i)
  {
    // With from 0, A A B A becomes A B A and returns 1; z is not compared.
    const geometry_msgs::Point& previous = p[kept - 1];
    if (p[i].x == previous.x && p[i].y == previous.y)
      continue;
    p[kept++] = p[i];
  }
  const std::size_t dropped = p.size() - kept;
  p.resize(kept);
  return dropped;
}

double polylineLength(const std::vector<geometry_msgs::Point>& points, std::size_t from)
{
  double length = 0.0;
  for (std::size_t i = from + 1; i < points.size(); ++i)
    length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  return length;
}
}  // namespace PathPlanner
