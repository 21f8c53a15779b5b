/*
 * Feeds the end-of-track test: each tick observe() updates the driven progress, which reached()
 * then weighs together with the distance to the end.
 */
#include <node_common/track_progress.h>

#include <algorithm>
#include <cmath>

namespace NodeCommon
{
void TrackProgress::observe(double nearest_t, double track_distance)
{
  if (!std::isfinite(nearest_t))
    return;
  const double step = nearest_t - previous_t_;
  // Stored even when the tick is rejected below, so the step after a jump is measured from the new
  // place.
  previous_t_ = nearest_t;
  const bool smooth = step > 0.0 && step <= config_.max_step;
  // Written negated so that a NaN distance is rejected too.
  if (!smooth || !(track_distance <= config_.max_track_distance) || nearest_t <= progress_t_)
    return;
  progress_t_ += std::min(step, nearest_t - progress_t_);
}

bool TrackProgress::progressed(double spline_max_t) const
{
  return progress_t_ > config_.goal_progress * spline_max_t;
}

bool TrackProgress::reached(double distance_to_end, double spline_max_t) const
{
  return distance_to_end < config_.goal_distance && progressed(spline_max_t);
}

double distanceToEnd(double x, double y, double end_x, double end_y)
{
  return std::sqrt((x - end_x) * (x - end_x) + (y - end_y) * (y - end_y));
}
}  // namespace NodeCommon
