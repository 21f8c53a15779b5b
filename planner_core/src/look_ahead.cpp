#include "planner_core/look_ahead.h"

#include <algorithm>
#include <cmath>

namespace PathPlanner
{
namespace
{
const int kNewtonSteps = 12;
const double kNewtonStop = 1e-12;      // relative change of m that ends the Newton steps
const double kCrossingMargin = 4e-12;  // relative half-width around m* where steps compute the length
}  // namespace

ArcLengthTarget::ArcLengthTarget(const SplineQueries& queries, double origin, double d)
    : ArcLengthTarget(queries, queries.from(origin), origin, d)
{
}

ArcLengthTarget::ArcLengthTarget(const SplineQueries& queries, const ArcLengthFromOrigin& length, double origin,
                                 double d)
    : length_(length), d_(d)
{
  if (queries.method == QueryMethod::Fast && !std::isnan(origin) && !std::isnan(d))
  {
    table_ = &queries.table;
    locateCrossing(origin);
  }
}

void ArcLengthTarget::locateCrossing(double origin)
{
  const int last = table_->lastPiece();
  // Smallest J >= origin's piece with L(origin, J + 1) > d; the lengths at
  // whole knots come from the table.
  int low = std::min(truncatedPieceIndex(origin, last), last + 1);
  int high = last + 1;
  while (low < high)
  {
    const int mid = low + (high - low) / 2;
    if (length_.to(static_cast<double>(mid + 1)) > d_)
      high = mid;
    else
      low = mid + 1;
  }
  target_piece_ = low;
  if (target_piece_ > last)
    return;
  double a = std::max(origin, static_cast<double>(target_piece_));
  double b = static_cast<double>(target_piece_ + 1);
  crossing_low_ = a;  // until a crossing is located, all of J is computed
  crossing_high_ = b;
  if (!table_->steadySpeed(target_piece_))
    return;
  const double length_a = length_.to(a);
  const double length_b = length_.to(b);
  if (!(length_a <= d_ && d_ < length_b))
    return;
  const CubicPiece& px = table_->xPiece(target_piece_);
  const CubicPiece& py = table_->yPiece(target_piece_);
  double m = a + (d_ - length_a) / (length_b - length_a) * (b - a);
  for (int step = 0; step < kNewtonSteps; ++step)
  {
    const double excess = length_.to(m) - d_;
    if (excess <= 0.0)
      a = m;
    else
      b = m;
    const double correction = excess / pieceSpeed(px, py, m);
    if (std::abs(correction) <= kNewtonStop * std::max(1.0, std::abs(m)))
    {
      const double margin = kCrossingMargin * std::max(1.0, std::abs(m));
      crossing_low_ = std::max(a, m - margin);
      crossing_high_ = std::min(b, m + margin);
      return;
    }
    m -= correction;
    if (!(m > a && m < b))  // a step out of the bracket (or no slope): halve it instead
      m = (a + b) / 2.0;
  }
  crossing_low_ = a;  // no convergence: the bracket found so far is computed
  crossing_high_ = b;
}

double bisectToArcLength(const ArcLengthTarget& target, double l, double r, double eps)
{
  while (r - l > eps)
  {
    const double m = (l + r) / 2.0;
    if (!(m > l && m < r))
      break;
    if (target.reachedAt(m))
      l = m;
    else
      r = m;
  }
  return (l + r) / 2.0;
}

double pointWithFixedDistanceNoWrap(const SplineQueries& queries, double spline_max_t, double t, double d, double eps)
{
  if (d < eps)
    return t;
  return bisectToArcLength(ArcLengthTarget(queries, t, d), t, spline_max_t, eps);
}
}  // namespace PathPlanner
