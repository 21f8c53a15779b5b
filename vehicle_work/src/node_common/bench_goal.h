#pragma once
// End-of-track goal test of the bench nodes.
//
// The car has reached the goal when it stands within kGoalDistance of the
// track's end point and has made progress along the track: the largest
// nearest-point parameter seen so far has passed kProgressFraction of the
// track's parameter range. Without the second condition a car that wanders
// near the end, or a car at the start of a track whose end lies near its
// start, would end the run as a success.

#include <cmath>

namespace BenchGoal
{
constexpr double kGoalDistance = 0.25;     // m
constexpr double kProgressFraction = 0.9;  // of spline_max_t_

class GoalWatch
{
public:
  explicit GoalWatch(double goal_distance = kGoalDistance, double progress_fraction = kProgressFraction)
      : goal_distance_(goal_distance), progress_fraction_(progress_fraction)
  {
  }

  // Notes the nearest-point parameter of this tick (the planner's nearest_t_).
  void observe(double nearest_t)
  {
    if (std::isfinite(nearest_t) && nearest_t > progress_t_)
      progress_t_ = nearest_t;
  }

  bool progressed(double spline_max_t) const { return progress_t_ > progress_fraction_ * spline_max_t; }

  // distance: the car's distance to the end point (not finite: not reached).
  bool reached(double distance, double spline_max_t) const
  {
    return distance < goal_distance_ && progressed(spline_max_t);
  }

  double progress() const { return progress_t_; }

private:
  double goal_distance_;
  double progress_fraction_;
  double progress_t_ = 0.0;
};

inline double distanceToEnd(double x, double y, double end_x, double end_y)
{
  return std::sqrt((x - end_x) * (x - end_x) + (y - end_y) * (y - end_y));
}
}  // namespace BenchGoal
