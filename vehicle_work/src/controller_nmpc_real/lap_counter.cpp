/*
 * Adds up signed steps along the track and compares the sum with the next lap's end, completing at
 * most one lap per call.
 */
#include "lap_counter.h"

#include <cmath>

namespace VehicleWork
{
LapCounter::LapCounter(double length, int laps, double goal_distance, double max_step)
    : length_(length), laps_(laps), goal_distance_(goal_distance), max_step_(max_step)
{
  lap_times_.reserve(laps > 0 ? static_cast<std::size_t>(laps) : 0u);
}

int LapCounter::observe(double s, double now)
{
  if (!std::isfinite(s) || !std::isfinite(now))
    return 0;
  if (!started_)
  {
    started_ = true;
    previous_s_ = s;
    lap_start_ = now;
    return 0;
  }
  // On a 100 m loop, moving from 98 to 1 gives remainder(-97, 100) = 3, a forward step.
  double step = std::remainder(s - previous_s_, length_);  // within +-length/2
  // Updated even when the step is rejected, so the next one starts from the new point.
  previous_s_ = s;
  if (std::fabs(step) > max_step_)
    step = 0.0;
  driven_ += step;
  // The last lap ends at the goal, goal_distance before its end.
  const int next = static_cast<int>(lap_times_.size()) + 1;
  const double lap_end = next * length_ - (next == laps_ ? goal_distance_ : 0.0);
  if (next <= laps_ && driven_ >= lap_end)
  {
    lap_times_.push_back(now - lap_start_);
    lap_start_ = now;
    return static_cast<int>(lap_times_.size());
  }
  return 0;
}
}  // namespace VehicleWork
