#pragma once
// Laps of a closed track, counted from the arc length of the car's nearest
// track point tick by tick: each tick adds the step from the previous tick's
// point, taken round the loop the short way (within half the loop); a step
// longer than max_step is a jump of the nearest point (to another part of a
// track that passes near itself), not driving, and adds nothing. A car that
// backs up takes its steps off again. A lap ends each time the distance
// driven passes a whole number of loops, the last lap goal_distance before
// its end, where the goal is reached; a lap's time runs from the previous
// lap's end (the first from the first tick).

#include <vector>

namespace VehicleWork
{
class LapCounter
{
public:
  // length: the loop's length (m, > 0); laps: how many (> 0).
  LapCounter(double length, int laps, double goal_distance, double max_step);

  // The tick at time now (s) with the car's nearest point at arc length s
  // (m, within the loop). The number of the lap it completed, 0 for none.
  int observe(double s, double now);

  double driven() const { return driven_; }
  // Metres left to drive to the end of the last lap.
  double remaining() const { return laps_ * length_ - driven_; }
  bool goalReached() const { return remaining() <= goal_distance_; }
  const std::vector<double>& lapTimes() const { return lap_times_; }

private:
  double length_;
  int laps_;
  double goal_distance_;
  double max_step_;
  bool started_ = false;
  double previous_s_ = 0.0;
  double driven_ = 0.0;
  double lap_start_ = 0.0;
  std::vector<double> lap_times_;
};
}  // namespace VehicleWork
