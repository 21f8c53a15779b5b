#pragma once
// Speed profile along a track: the fastest speed at each point that the
// tyres' grip, a top speed, the drive's acceleration, the brakes and a
// lateral-jerk limit allow. Track geometry, computed once per track; a
// controller reads it, it never recomputes it per tick.
//
// At each sample i (arc length s_i, signed curvature kappa_i) the cap is
//   v_i <= v_max,
//   v_i <= sqrt(f * a_y,max / |kappa_i|)                 (grip),
//   v_i <= (j_max / |dkappa/ds|_i)^(1/3)                  (lateral jerk),
// the lateral jerk being d(v^2 kappa)/dt = v^3 dkappa/ds at a steady speed;
// dkappa/ds is the central difference of the neighbouring samples. A forward
// pass then limits each speed to what the acceleration reaches from the
// previous one, v_{i+1}^2 <= v_i^2 + 2 a_accel ds, and a backward pass to
// what the brakes reach, v_i^2 <= v_{i+1}^2 + 2 a_brake ds.
//
// A closed track wraps around: its last sample is its first one again (at
// the loop's length), both passes start at the sample with the lowest cap
// (no pass can lower it) and run once round the loop. An open
// track starts at start_speed and comes to end_speed at its end (at rest at
// the goal by default).

#include <string>
#include <vector>

namespace SpeedProfile
{
struct Limits
{
  // Lateral acceleration the tyres hold, m/s^2. 3.5: the stand-in car's rear
  // axle, whose tyres saturate first: peak force 9.5 N over the mass it
  // carries, m l_f / L = 4.5 kg * 0.19 / 0.32 = 2.67 kg, is 3.56 m/s^2.
  double grip = 3.5;
  double grip_fraction = 1.0;  // f, the share of the grip the profile asks for, (0, 1]
  double v_max = 3.0;          // m/s, > 0
  double accel = 2.0;          // m/s^2, a_accel, > 0
  double brake = 2.0;          // m/s^2, a_brake, > 0
  double lateral_jerk = 0.0;   // m/s^3, j_max; 0: no lateral-jerk limit
  double start_speed = 0.0;    // m/s, open track: the speed at its start
  double end_speed = 0.0;      // m/s, open track: the speed at its end
};

// "" when the limits describe a profile; otherwise which one is out of range.
std::string limitsProblem(const Limits& limits);

struct Profile
{
  bool closed = false;
  double length = 0.0;            // m: the track's (a closed one's loop, join included)
  std::vector<double> s;          // m, arc length of each sample: s[0] = 0, increasing
  std::vector<double> parameter;  // the curve's parameter at each sample (as given)
  std::vector<double> curvature;  // 1/m
  std::vector<double> v;          // m/s
  std::vector<double> time;       // s, to drive from s[0] to each sample

  bool empty() const { return s.empty(); }
  // Speed at arc length d, linear between samples; a closed track's d is
  // taken round the loop, an open one's clamped to [0, length].
  double speedAt(double d) const;
  // Curve parameter at arc length d, linear between samples (same rule).
  double parameterAt(double d) const;
  // Arc length at curve parameter t, linear between samples, clamped to the
  // samples' range (parameters must increase).
  double distanceAt(double t) const;
  // d brought into [0, length) on a closed track, into [0, length] on an open one.
  double wrap(double d) const;
  // Time to drive the profile once from start to end (a closed track's
  // whole loop), each step at constant acceleration: dt = 2 ds / (v_i + v_{i+1}).
  // Infinite when a step is driven at speed 0 on both ends.
  double driveTime() const { return time.empty() ? 0.0 : time.back(); }
  // Time to drive from 0 to arc length d (a closed track's d may pass its
  // length: whole laps are added), linear between samples.
  double timeTo(double d) const;
};

// The profile over samples s (from 0, increasing), the curve's parameter
// and the signed curvature at each; the track's length is s.back(). A closed
// track's last sample is its first again, at the loop's length.
// False, *out cleared, when the limits or the samples are unusable (fewer
// than two samples, sizes that differ, a value that is not finite, s not
// increasing, or s[0] not 0).
bool computeProfile(const std::vector<double>& s, const std::vector<double>& parameter,
                    const std::vector<double>& curvature, bool closed, const Limits& limits, Profile* out);
}  // namespace SpeedProfile
