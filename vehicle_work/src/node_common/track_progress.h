#pragma once
// Progress along the track and the end-of-track goal test of the three
// controller nodes (on-vehicle, bench NMPC, pure pursuit).
//
// The goal is reached once the car stands within goal_distance of the
// track's end and its progress has passed goal_progress of the track's
// parameter range. The progress is the part of the parameter range the car
// has driven on the track, grown tick by tick from the nearest-point
// parameter:
//   - a parameter more than max_step knots ahead of the previous tick's is a
//     jump to another part of the track, not progress (on a lap whose end
//     lies near its start, a car that turns back at the start comes near the
//     end at once);
//   - while the car is farther than max_track_distance from the track, its
//     nearest point moves along the track too, but the car does not drive
//     it: a car circling metres away near the end of a lap has not driven
//     the lap;
//   - a tick adds at most its own step, and only beyond the progress so far:
//     a car back on the track after a stretch off it goes on from where it
//     came back (the stretch it missed is not counted, nor driven twice by
//     a step back and forth).
// Without these conditions a car that left the track and wanders near its
// end would end the run as a success; with the step counted against the
// previous tick (not against the progress), a car that was off the track for
// a while still reaches its goal once it has driven enough of it.

namespace NodeCommon
{
struct ProgressConfig
{
  double goal_distance;             // m, from the car to the track's end
  double goal_progress = 0.9;       // of the track's parameter range
  double max_step = 5.0;            // knots per tick
  double max_track_distance = 0.5;  // m; infinity: progress counts at any distance
};

class TrackProgress
{
public:
  explicit TrackProgress(const ProgressConfig& config) : config_(config) {}

  // This tick's nearest-point parameter and the car's distance from the track
  // there (the planner's nearest_t_ and |nearest_error_|). Values that are
  // not finite count as no progress.
  void observe(double nearest_t, double track_distance);

  bool progressed(double spline_max_t) const;
  // distance_to_end: the car's distance to the track's end (not finite: not reached).
  bool reached(double distance_to_end, double spline_max_t) const;

  double progress() const { return progress_t_; }
  const ProgressConfig& config() const { return config_; }

private:
  ProgressConfig config_;
  double progress_t_ = 0.0;
  double previous_t_ = 0.0;  // the last finite nearest-point parameter
};

// Distance from (x, y) to the track's end (end_x, end_y).
double distanceToEnd(double x, double y, double end_x, double end_y);
}  // namespace NodeCommon
