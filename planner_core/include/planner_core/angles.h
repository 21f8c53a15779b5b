#pragma once
// The rules by which headings are brought into one turn, each named for what
// it does and kept here once. Where the rule needed is (-pi, pi] by fmod, or a
// degree conversion, callers use Debian's angles library directly
// (angles::normalize_angle, angles::shortest_angular_distance,
// angles::from_degrees, angles::to_degrees); the rules below differ from it at
// the ends of the range or in how many turns they remove, and say why.
// pi itself is M_PI of <cmath>.

#include <cmath>

namespace HeadingWrap
{
// Into [-pi, pi] by whole turns, as often as needed (minus 2*pi while above
// pi, plus 2*pi while below -pi). For headings that count turns: the pose
// topics carry any range and the on-vehicle model never wraps its own heading.
// Keeps both ends (pi stays pi, -pi stays -pi) and an angle in range to the
// bit. More than 64 turns are first removed in one step, so that a wild value
// cannot stall the caller's tick. Not finite in, not finite out.
inline double byWholeTurns(double angle)
{
  if (!std::isfinite(angle))
    return angle;
  const double two_pi = 2.0 * M_PI;
  if (std::fabs(angle) > 64.0 * two_pi)
    angle = std::remainder(angle, two_pi);
  while (angle > M_PI)
    angle -= two_pi;
  while (angle < -M_PI)
    angle += two_pi;
  return angle;
}

// At most one turn: minus 2*pi if above pi, then plus 2*pi if below -pi. For
// the difference of two headings that each lie in [-pi, pi] (the turn at a
// track point, a drawn heading), where one test each way is enough. Keeps both
// ends, so a turn of exactly -pi stays negative (angles::normalize_angle would
// make it +pi).
inline double once(double angle)
{
  if (angle > M_PI)
    angle -= 2.0 * M_PI;
  if (angle < -M_PI)
    angle += 2.0 * M_PI;
  return angle;
}

// Into [-pi, pi), the lower end included and pi mapped to -pi (the upper end
// is where angles::normalize_angle differs). Two forms of this one range:
//
// halfOpen: the headings the simulators publish and integrate. An angle
// already in range comes back to the bit (a car driving straight keeps its
// heading exactly); one outside by the formula of halfOpenByFormula. Not
// finite gives NaN.
inline double halfOpenByFormula(double angle);
inline double halfOpen(double angle)
{
  if (angle >= -M_PI && angle < M_PI)
    return angle;
  return halfOpenByFormula(angle);
}

// halfOpenByFormula: the simulator MPC's state heading, by the built-in
// formula fmod(fmod(a + pi, 2 pi) + 2 pi, 2 pi) - pi for every angle, so an
// angle in range may come back an ulp away, as the recorded replays of that
// tick expect. The second fmod keeps a remainder just below 0 from rounding up
// to a whole turn (and the result to pi). Not finite gives NaN.
inline double halfOpenByFormula(double angle)
{
  const double two_pi = 2.0 * M_PI;
  return std::fmod(std::fmod(angle + M_PI, two_pi) + two_pi, two_pi) - M_PI;
}

// `reference` moved by at most one turn each way towards `current`: plus 2*pi
// if that brings it strictly nearer, then minus 2*pi likewise. For a reference
// heading compared with the current one in a cost term, so that -3.1 against
// 3.1 costs 2*pi - 6.2 and not 6.2; both come from [-pi, pi].
inline double towards(double reference, double current)
{
  const double two_pi = 2.0 * M_PI;
  if (std::fabs(reference + two_pi - current) < std::fabs(reference - current))
    reference += two_pi;
  if (std::fabs(reference - two_pi - current) < std::fabs(reference - current))
    reference -= two_pi;
  return reference;
}
}  // namespace HeadingWrap
