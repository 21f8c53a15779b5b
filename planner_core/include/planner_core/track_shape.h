#pragma once
// What the points of a track say about its shape, the same for both planner
// builds and for every program that measures a track (the planners,
// track_check, closed_loop). Whether a track is closed is told by the one
// rule of planner_core/closed_track.h (isClosedTrack), which every program
// uses (track_check's "closed" for the demo's report).

#include <planner_core/closed_track.h>

#include <geometry_msgs/Point.h>

#include <cstddef>
#include <vector>

namespace PathPlanner
{
// A track shorter than this (along its points, after scaling) is no track a
// car can follow, m.
constexpr double kMinTrackLength = 0.01;

// Removes every point from index `from` on that repeats the point before it
// exactly (x and y); returns how many it removed. A track recorded while the
// car stood still holds such runs, and a spline with a knot per point turns
// on the spot there (a loop, or a reversal at a repeated first point). The
// last point of a closed track repeating its first is the loop's marker: it
// is no neighbour of the first and stays.
std::size_t dropRepeatedPoints(std::vector<geometry_msgs::Point>* points, std::size_t from = 0);

// Length of the polygon through points[from ..], m.
double polylineLength(const std::vector<geometry_msgs::Point>& points, std::size_t from = 0);
}  // namespace PathPlanner
