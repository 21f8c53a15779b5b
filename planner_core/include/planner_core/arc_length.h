#pragma once

#include "planner_core/spline_path.h"

#include <vector>

namespace PathPlanner
{
// Arc length of the planar curve (x(t), y(t)):
//   L(a, b) = integral over [a, b] of sqrt(x'(u)^2 + y'(u)^2) du,
// summed piece by piece: piece i contributes the part of [a, b] inside
// [i, i+1], by the 5-point Gauss-Legendre rule
//   (end - start)/2 * sum_k w_k F(mid + half * xi_k),  mid, half of [start, end].
// Pieces from (int)a to min((int)b, last piece) take part, so nothing beyond
// the last knot is counted; a part with end = start adds 0.

// The rule's (xi_k, w_k), in the order they are summed.
extern const double kGaussLegendreNodes[5];
extern const double kGaussLegendreWeights[5];

// sqrt(x'(u)^2 + y'(u)^2) of one piece.
double pieceSpeed(const CubicPiece& px, const CubicPiece& py, double u);

// One piece's contribution over [start, end] (end - start may be negative).
double pieceArcLength(const CubicPiece& px, const CubicPiece& py, double start, double end);

// The reference sum: integrates every piece from (int)a to (int)b afresh.
// NaN when a or b is NaN; 0 for a spline without pieces.
double lengthOfSplineLiteral(const NaturalCubicSpline& spline_x, const NaturalCubicSpline& spline_y, double a,
                             double b);

// Per-piece lengths summed once: cumulative(i) = L(0, i) over whole pieces.
// A query then integrates at most the two partial end pieces; it makes the
// same per-piece contributions as the reference sum and differs from it only
// by the rounding of the cumulative sums (far below 1e-9 on a track).
class ArcLengthTable
{
public:
  void build(const NaturalCubicSpline& spline_x, const NaturalCubicSpline& spline_y);
  int lastPiece() const { return static_cast<int>(x_pieces_.size()) - 1; }
  const CubicPiece& xPiece(int i) const { return x_pieces_[static_cast<std::size_t>(i)]; }
  const CubicPiece& yPiece(int i) const { return y_pieces_[static_cast<std::size_t>(i)]; }
  // Sum of the whole pieces 0 .. i-1, i in [0, lastPiece() + 1].
  double cumulative(int i) const { return cumulative_[static_cast<std::size_t>(i)]; }
  // Whether the speed |(x', y')| of piece i stays within a factor of 20 of
  // its largest value (sampled): then L(origin, m) rises steadily with m on
  // the piece, and the look-ahead may locate its crossing by Newton steps.
  bool steadySpeed(int i) const { return steady_speed_[static_cast<std::size_t>(i)] != 0; }
  double length(double a, double b) const;

private:
  std::vector<CubicPiece> x_pieces_;
  std::vector<CubicPiece> y_pieces_;
  std::vector<double> cumulative_{0.0};
  std::vector<char> steady_speed_;
};

// Which arc-length arithmetic a planner's queries use: the table (production)
// or the reference sum (kept to check the table and to measure against).
enum class QueryMethod
{
  Fast,
  Literal
};

// L(origin, m) for many m with one origin, as the look-ahead bisection asks.
// The fast form keeps the origin's partial piece, so one call integrates at
// most the piece of m; the reference form integrates from origin afresh.
class ArcLengthFromOrigin
{
public:
  ArcLengthFromOrigin(const ArcLengthTable& table, double origin);
  ArcLengthFromOrigin(const NaturalCubicSpline& spline_x, const NaturalCubicSpline& spline_y, double origin);
  double to(double m) const;

private:
  const ArcLengthTable* table_ = nullptr;
  const NaturalCubicSpline* spline_x_ = nullptr;
  const NaturalCubicSpline* spline_y_ = nullptr;
  double origin_;
  int origin_piece_ = 0;
  double origin_head_ = 0.0;  // L(origin, origin_piece_ + 1)
};

// The spline pair of a planner with its table and the method its queries
// use; a view, built where it is used.
struct SplineQueries
{
  const NaturalCubicSpline& spline_x;
  const NaturalCubicSpline& spline_y;
  const ArcLengthTable& table;
  QueryMethod method;

  double length(double a, double b) const;
  ArcLengthFromOrigin from(double origin) const;
};
}  // namespace PathPlanner
