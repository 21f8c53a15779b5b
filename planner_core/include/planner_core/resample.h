#pragma once
// Uniform arc-length resampling of a track: the natural spline through the
// track's points (knot i at parameter i) is cut into pieces of equal length
// close to `spacing`, and the points at the cuts make the new track. Its
// first and last points are the track's own; a track whose points are
// spaced unevenly (dense in bends, sparse on straights, or thinned onto
// integer knots) becomes one whose parameter runs with its arc length, so
// that a spline through it has no curvature spikes of the parameterisation.

#include <geometry_msgs/Point.h>

#include <vector>

namespace PathPlanner
{
// False (*out cleared) when spacing is not a positive number, the points
// are fewer than two or not finite, or the track has no length. Lengths are
// measured along the spline with 32 chords per piece.
bool resampleByArcLength(const std::vector<geometry_msgs::Point>& points, double spacing,
                         std::vector<geometry_msgs::Point>* out);
}  // namespace PathPlanner
