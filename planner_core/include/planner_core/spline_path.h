#pragma once

#include <geometry_msgs/Point.h>
#include <natural_spline/natural_cubic_spline.h>

#include <vector>

namespace PathPlanner
{
using natural_spline::CubicPiece;
using natural_spline::NaturalCubicSpline;

// Builds x(t) and y(t), natural cubic splines through the way-points with
// the knot of way-point i at t = i (counted up by adding 1.0), and sets
// spline_max_t = n - 1. With no way-point nothing changes and the result is
// false; one way-point gives two constant splines and spline_max_t = 0.
bool buildSplinesFromWaypoints(const std::vector<geometry_msgs::Point>& waypoints, NaturalCubicSpline* spline_x,
                               NaturalCubicSpline* spline_y, double* spline_max_t);

// Index of the last cubic piece of a spline, -1 when it has none.
inline int lastPieceIndex(const NaturalCubicSpline& spline)
{
  return static_cast<int>(spline.pieces().size()) - 1;
}

// (int)t for a parameter on the pieces 0 .. last_piece, clamped to
// [0, last_piece + 1] so that no parameter (a far negative one, an infinite
// one) gives an index outside the pieces or an undefined conversion. Not for
// NaN: the callers test for it first.
inline int truncatedPieceIndex(double t, int last_piece)
{
  if (!(t > 0.0))
    return 0;
  if (t >= static_cast<double>(last_piece) + 1.0)
    return last_piece + 1;
  return static_cast<int>(t);
}
}  // namespace PathPlanner
