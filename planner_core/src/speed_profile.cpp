/*
 * Computes the highest speed at each sample of a track under grip, jerk, acceleration and braking
 * limits, then answers queries on the result. Each sample first gets a cap from its curvature; a
 * forward pass limits the gain in speed and a backward pass the loss. Times follow from the
 * finished speeds, and the lookups interpolate linearly between samples.
 */
#include "planner_core/speed_profile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SpeedProfile
{
namespace
{
bool positiveFinite(double v)
{
  return std::isfinite(v) && v > 0.0;
}

// Arc length must start at 0 and strictly increase: computeProfile takes s.back() as the track
// length, and interpolate divides by the gaps between samples.
bool samplesUsable(const std::vector<double>& s, const std::vector<double>& parameter,
                   const std::vector<double>& curvature)
{
  if (s.size() < 2 || parameter.size() != s.size() || curvature.size() != s.size() || s.front() != 0.0)
    return false;
  for (std::size_t i = 0; i < s.size(); ++i)
  {
    if (!std::isfinite(s[i]) || !std::isfinite(parameter[i]) || !std::isfinite(curvature[i]))
      return false;
    if (i > 0 && !(s[i] > s[i - 1]))
      return false;
  }
  return true;
}

// The samples of one pass: n distinct points; a closed track's point n is
// point 0 again, an open track has no step beyond point n - 1.
struct Steps
{
  const std::vector<double>& s;
  std::size_t n;
  bool closed;
  std::size_t next(std::size_t i) const { return i + 1 < n ? i + 1 : 0; }
  std::size_t previous(std::size_t i) const { return i > 0 ? i - 1 : n - 1; }
  // Length of the step from i to next(i).
  double ds(std::size_t i) const { return s[i + 1] - s[i]; }
};

// |dkappa/ds| by central differences (one-sided at an open track's ends).
double curvatureSlope(const Steps& steps, const std::vector<double>& curvature, std::size_t i)
{
  // At an open end the missing neighbour is replaced by the sample itself and its step counts as
  // 0. Inside, curvatures 0.01 before and 0.06 after, over steps of 2 and 3, give a slope of 0.01.
  const bool first = i == 0 && !steps.closed, last = i + 1 == steps.n && !steps.closed;
  const std::size_t a = first ? i : steps.previous(i), b = last ? i : steps.next(i);
  const double span = (first ? 0.0 : steps.ds(a)) + (last ? 0.0 : steps.ds(i));
  return span > 0.0 ? std::fabs(curvature[b] - curvature[a]) / span : 0.0;
}

double cap(const Steps& steps, const std::vector<double>& curvature, std::size_t i, const Limits& limits)
{
  double v = limits.v_max;
  const double k = std::fabs(curvature[i]);
  // From v * v * k = usable grip: grip 10, fraction 0.9 and curvature 0.09 give sqrt(9 / 0.09) =
  // 10. A straight has k = 0 and keeps v_max.
  if (k > 0.0)
    v = std::min(v, std::sqrt(limits.grip_fraction * limits.grip / k));
  if (limits.lateral_jerk > 0.0)
  {
    const double slope = curvatureSlope(steps, curvature, i);
    // Lateral jerk at steady speed is v cubed times the slope: a limit of 8 with slope 0.001 caps
    // v at 20.
    if (slope > 0.0)
      v = std::min(v, std::cbrt(limits.lateral_jerk / slope));
  }
  return v;
}

void forwardPass(const Steps& steps, std::size_t from, double accel, std::vector<double>* v)
{
  std::size_t i = from;
  for (std::size_t k = 1; k < steps.n; ++k)
  {
    // From v_j^2 = v_i^2 + 2 * a * ds: speed 3, acceleration 2 and a step of 4 allow sqrt(9 + 16)
    // = 5. Speeds are only ever lowered.
    const std::size_t j = steps.next(i);
    (*v)[j] = std::min((*v)[j], std::sqrt((*v)[i] * (*v)[i] + 2.0 * accel * steps.ds(i)));
    i = j;
  }
}

// Mirror of forwardPass, run after it. A speed it lowers still is not below that of the next
// sample, so the acceleration limit met by forwardPass stays met.
void backwardPass(const Steps& steps, std::size_t from, double brake, std::vector<double>* v)
{
  std::size_t j = from;
  for (std::size_t k = 1; k < steps.n; ++k)
  {
    const std::size_t i = steps.previous(j);
    (*v)[i] = std::min((*v)[i], std::sqrt((*v)[j] * (*v)[j] + 2.0 * brake * steps.ds(i)));
    j = i;
  }
}

// Index of the sample at or before arc length d (d within the samples).
std::size_t segmentOf(const std::vector<double>& s, double d)
{
  const auto it = std::upper_bound(s.begin(), s.end(), d);
  const std::size_t i = it == s.begin() ? 0 : static_cast<std::size_t>(it - s.begin()) - 1;
  // At the last sample the search gives the last index; stepping back one keeps i + 1 valid, and
  // interpolate then reaches the end value with weight 1.
  return std::min(i, s.size() - 2);
}

double interpolate(const std::vector<double>& x, const std::vector<double>& y, double at)
{
  const std::size_t i = segmentOf(x, at);
  const double w = (at - x[i]) / (x[i + 1] - x[i]);
  return y[i] + w * (y[i + 1] - y[i]);
}
}  // namespace

// Names the first limit that is out of range; computeProfile goes ahead only on an empty string.
std::string limitsProblem(const Limits& l)
{
  if (!positiveFinite(l.grip))
    return "grip must be a positive number";
  if (!(positiveFinite(l.grip_fraction) && l.grip_fraction <= 1.0))
    return "grip_fraction must lie in (0, 1]";
  if (!positiveFinite(l.v_max))
    return "v_max must be a positive number";
  if (!positiveFinite(l.accel))
    return "accel must be a positive number";
  if (!positiveFinite(l.brake))
    return "brake must be a positive number";
  if (!(std::isfinite(l.lateral_jerk) && l.lateral_jerk >= 0.0))
    return "lateral_jerk must be 0 (none) or a positive number";
  if (!(std::isfinite(l.start_speed) && l.start_speed >= 0.0))
    return "start_speed must be a number >= 0";
  if (!(std::isfinite(l.end_speed) && l.end_speed >= 0.0))
    return "end_speed must be a number >= 0";
  return "";
}

bool computeProfile(const std::vector<double>& s, const std::vector<double>& parameter,
                    const std::vector<double>& curvature, bool closed, const Limits& limits, Profile* out)
{
  *out = Profile{};
  if (!limitsProblem(limits).empty() || !samplesUsable(s, parameter, curvature))
    return false;
  // A closed track repeats its first point as the last sample, so only size - 1 points are
  // distinct.
  const Steps steps{s, closed ? s.size() - 1 : s.size(), closed};
  std::vector<double> v(s.size());
  for (std::size_t i = 0; i < steps.n; ++i)
    v[i] = cap(steps, curvature, i, limits);
  if (closed)
  {
    // No neighbour can pull the slowest sample lower, so its speed is final and one lap from there
    // settles all the others, across the seam too.
    const std::size_t lowest = static_cast<std::size_t>(std::min_element(v.begin(), v.begin() + steps.n) - v.begin());
    forwardPass(steps, lowest, limits.accel, &v);
    backwardPass(steps, lowest, limits.brake, &v);
    v.back() = v.front();
  }
  else
  {
    // Each end speed must be set before the pass that spreads it. The backward pass may still
    // lower the start below start_speed if the track ahead demands it.
    v.front() = std::min(v.front(), limits.start_speed);
    forwardPass(steps, 0, limits.accel, &v);
    v.back() = std::min(v.back(), limits.end_speed);
    backwardPass(steps, steps.n - 1, limits.brake, &v);
  }
  out->closed = closed;
  out->length = s.back();
  out->s = s;
  out->parameter = parameter;
  out->curvature = curvature;
  out->v = v;
  out->time.assign(s.size(), 0.0);
  for (std::size_t i = 1; i < s.size(); ++i)
  {
    const double pace = v[i - 1] + v[i];
    // Step length over mean speed, exact for constant acceleration: 10 m from 4 to 6 m/s takes 2
    // s. With rest at both ends the step never finishes, and later times are infinite too.
    const double step = pace > 0.0 ? 2.0 * (s[i] - s[i - 1]) / pace : std::numeric_limits<double>::infinity();
    out->time[i] = out->time[i - 1] + step;
  }
  return true;
}

double Profile::wrap(double d) const
{
  if (!closed)
    return std::min(std::max(d, 0.0), length);
  const double w = std::fmod(d, length);
  // fmod keeps the sign of d: -3 on a track of length 10 becomes 7.
  return w < 0.0 ? w + length : w;
}

double Profile::speedAt(double d) const
{
  return empty() ? 0.0 : interpolate(s, v, wrap(d));
}

double Profile::parameterAt(double d) const
{
  return empty() ? 0.0 : interpolate(s, parameter, wrap(d));
}

double Profile::distanceAt(double t) const
{
  if (empty())
    return 0.0;
  // Here the parameter is the search axis, so its values must rise along the track. A t outside
  // the range is held at the nearer end, on closed tracks too.
  return interpolate(parameter, s, std::min(std::max(t, parameter.front()), parameter.back()));
}

double Profile::timeTo(double d) const
{
  if (empty())
    return 0.0;
  if (!closed)
    return interpolate(s, time, wrap(d));
  // Whole laps are counted apart, so times grow past one lap; d = -3 on a length of 10 is lap -1
  // plus the time to 7.
  const double laps = std::floor(d / length);
  return laps * driveTime() + interpolate(s, time, d - laps * length);
}
}  // namespace SpeedProfile
