// Actuators of the simulated cars: a first-order lag towards the commanded
// value, with a limit on how fast the output may change.
//
//   y' = (u - y) / tau,  |y'| <= max_rate
//
// One step of length h uses the exact discrete lag
//   y_next = y + (u - y) * (1 - exp(-h / tau)),
// and then limits the change to max_rate * h. tau <= 0 means no lag (the
// output jumps to the command, still rate-limited).
#pragma once

namespace vehicle_sim
{

struct Lag
{
  double tau = 0.0;          // time constant, s
  double max_rise_rate = 0;  // largest increase per second (> 0)
  double max_fall_rate = 0;  // largest decrease per second (> 0)
};

// Advances the output y towards the command u by h seconds.
double stepLag(const Lag& lag, double y, double u, double h);

// value limited to [lo, hi].
inline double clampTo(double value, double lo, double hi)
{
  return value < lo ? lo : (value > hi ? hi : value);
}

}  // namespace vehicle_sim
