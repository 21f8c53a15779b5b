#pragma once

#include "planner_core/arc_length.h"

#include <algorithm>
#include <cmath>

namespace PathPlanner
{
// The decision of one look-ahead bisection step: has the arc length from
// `origin` reached d at m, d >= L(origin, m)?
//
// The reference method computes L(origin, m) at every step. The fast method
// gives the same decisions while computing few lengths: it first finds, from
// the cumulative table, the piece J in which L(origin, .) passes d. A step
// in a later piece is "no" (L only grows over whole pieces), one in an
// earlier piece with a steady speed is "yes"; in J, when its speed is
// steady, a few Newton steps on L(origin, m) = d (slope |(x', y')|) locate
// the crossing m*, and steps clearly below or above it are decided without
// a length. Every other step (near m*, or on a piece whose speed nearly
// vanishes, such as the one into a repeated last point) computes the length
// as the reference does. Decisions can then differ only where L(origin, m)
// is within rounding of d, which moves the answer by less than eps.
class ArcLengthTarget
{
public:
  ArcLengthTarget(const SplineQueries& queries, double origin, double d);
  // With the lengths from `origin` already at hand (queries.from(origin)).
  ArcLengthTarget(const SplineQueries& queries, const ArcLengthFromOrigin& length, double origin, double d);
  // Inline: the bisection asks it at every step.
  bool reachedAt(double m) const
  {
    if (table_ == nullptr || std::isnan(m))
      return d_ >= length_.to(m);
    const int last = table_->lastPiece();
    const int piece = std::min(truncatedPieceIndex(m, last), last);
    if (piece > target_piece_)
      return false;
    if (piece < target_piece_)
      return table_->steadySpeed(piece) ? true : d_ >= length_.to(m);
    if (m < crossing_low_)
      return true;
    if (m > crossing_high_)
      return false;
    return d_ >= length_.to(m);
  }

private:
  void locateCrossing(double origin);

  ArcLengthFromOrigin length_;
  const ArcLengthTable* table_ = nullptr;  // null: every step computes the length
  double d_;
  int target_piece_ = 0;  // J; lastPiece() + 1 when d lies beyond the track
  // In J: steps below crossing_low_ are "yes", above crossing_high_ "no".
  double crossing_low_ = 0.0;
  double crossing_high_ = 0.0;
};

// Bisection for the parameter at arc length d from the target's origin,
// inside [l, r]: while r - l > eps, m = (l + r)/2 and l = m when the target
// is reached at m, else r = m; the answer is (l + r)/2. A distance beyond r
// gives a parameter just below r. The loop also ends when l and r are
// adjacent doubles, so no eps (zero, negative) can make it spin.
double bisectToArcLength(const ArcLengthTarget& target, double l, double r, double eps);

// The look-ahead without a wrap: t itself when d < eps, otherwise the
// bisection over [t, spline_max_t] from origin t.
double pointWithFixedDistanceNoWrap(const SplineQueries& queries, double spline_max_t, double t, double d, double eps);
}  // namespace PathPlanner
