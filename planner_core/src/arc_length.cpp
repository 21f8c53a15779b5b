/*
 * Measures the length of the plane curve (x(t), y(t)) between two parameters by integrating its
 * speed numerically, one cubic piece at a time. A query either sums pieces straight from the
 * splines or uses a table of lengths at whole knots, which must be built first. With the table,
 * the origin's partial piece is integrated once, so a later query integrates at most one more
 * part. Both routes share one integration rule and clamp to the existing pieces.
 */
#include "planner_core/arc_length.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PathPlanner
{
// Positions on [-1, 1]; entry k belongs to weight k below, so reorder both together. The weights
// sum to 2, the interval's width.
const double kGaussLegendreNodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.906179845938664,
                                       0.906179845938664};
const double kGaussLegendreWeights[5] = {0.5688888888888889, 0.47862867049936647, 0.47862867049936647,
                                         0.23692688505618908, 0.23692688505618908};

double pieceSpeed(const CubicPiece& px, const CubicPiece& py, double u)
{
  const double dx = px.derivative(u);
  const double dy = py.derivative(u);
  return std::sqrt(dx * dx + dy * dy);
}

double pieceArcLength(const CubicPiece& px, const CubicPiece& py, double start, double end)
{
  // Also keeps an infinite speed from turning a zero width into NaN (0 * inf).
  if (end == start)  // the zero-width part at a whole knot
    return 0.0;
  // Maps [-1, 1] onto [start, end]: for 2 to 2.5, half is 0.25 and mid 2.25, and a constant speed
  // of 3 gives 0.25 * 6 = 1.5.
  const double half = (end - start) / 2.0;
  const double mid = (start + end) / 2.0;
  double sum = 0.0;
  for (int k = 0; k < 5; ++k)
    sum += kGaussLegendreWeights[k] * pieceSpeed(px, py, mid + half * kGaussLegendreNodes[k]);
  return half * sum;
}

double lengthOfSplineLiteral(const NaturalCubicSpline& spline_x, const NaturalCubicSpline& spline_y, double a, double b)
{
  if (std::isnan(a) || std::isnan(b))
    return std::numeric_limits<double>::quiet_NaN();
  const int last = std::min(lastPieceIndex(spline_x), lastPieceIndex(spline_y));
  const int first_piece = truncatedPieceIndex(a, last);
  // A b at or past the final knot would index one past the pieces. Without pieces last is -1, so
  // the loop is skipped and the length is 0.
  const int last_piece = std::min(truncatedPieceIndex(b, last), last);
  double length = 0.0;
  for (int i = first_piece; i <= last_piece; ++i)
  {
    const double start = std::max(a, static_cast<double>(i));
    const double end = std::min(b, static_cast<double>(i + 1));
    length += pieceArcLength(spline_x.pieces()[static_cast<std::size_t>(i)],
                             spline_y.pieces()[static_cast<std::size_t>(i)], start, end);
  }
  return length;
}

namespace
{
bool hasSteadySpeed(const CubicPiece& px, const CubicPiece& py, double start)
{
  const int samples = 16;
  double lowest = std::numeric_limits<double>::infinity();
  double highest = 0.0;
  for (int k = 0; k <= samples; ++k)
  {
    const double speed = pieceSpeed(px, py, start + static_cast<double>(k) / samples);
    if (!std::isfinite(speed))
      return false;
    lowest = std::min(lowest, speed);
    highest = std::max(highest, speed);
  }
  return highest > 0.0 && lowest >= 0.05 * highest;
}
}  // namespace

void ArcLengthTable::build(const NaturalCubicSpline& spline_x, const NaturalCubicSpline& spline_y)
{
  const std::size_t pieces = std::min(spline_x.pieces().size(), spline_y.pieces().size());
  x_pieces_.assign(spline_x.pieces().begin(), spline_x.pieces().begin() + static_cast<std::ptrdiff_t>(pieces));
  y_pieces_.assign(spline_y.pieces().begin(), spline_y.pieces().begin() + static_cast<std::ptrdiff_t>(pieces));
  // cumulative_[i] is the length from knot 0 to knot i, hence one entry more than pieces.
  cumulative_.assign(pieces + 1, 0.0);
  steady_speed_.assign(pieces, 0);
  for (std::size_t i = 0; i < pieces; ++i)
  {
    const double start = static_cast<double>(i);
    cumulative_[i + 1] = cumulative_[i] + pieceArcLength(x_pieces_[i], y_pieces_[i], start, start + 1.0);
    steady_speed_[i] = hasSteadySpeed(x_pieces_[i], y_pieces_[i], start) ? 1 : 0;
  }
}

double ArcLengthTable::length(double a, double b) const
{
  return ArcLengthFromOrigin(*this, a).to(b);
}

ArcLengthFromOrigin::ArcLengthFromOrigin(const ArcLengthTable& table, double origin) : table_(&table), origin_(origin)
{
  if (std::isnan(origin))
    return;
  const int last = table.lastPiece();
  origin_piece_ = truncatedPieceIndex(origin, last);
  // An origin past the last piece gets no head; to() then returns 0, as its end piece is lower.
  if (origin_piece_ <= last)
  {
    const double start = std::max(origin, static_cast<double>(origin_piece_));
    origin_head_ = pieceArcLength(table.xPiece(origin_piece_), table.yPiece(origin_piece_), start,
                                  static_cast<double>(origin_piece_ + 1));
  }
}

// Keeps only pointers, so both splines must outlive this object.
ArcLengthFromOrigin::ArcLengthFromOrigin(const NaturalCubicSpline& spline_x, const NaturalCubicSpline& spline_y,
                                         double origin)
    : spline_x_(&spline_x), spline_y_(&spline_y), origin_(origin)
{
}

double ArcLengthFromOrigin::to(double m) const
{
  if (table_ == nullptr)
    return lengthOfSplineLiteral(*spline_x_, *spline_y_, origin_, m);
  if (std::isnan(origin_) || std::isnan(m))
    return std::numeric_limits<double>::quiet_NaN();
  const int last = table_->lastPiece();
  const int end_piece = std::min(truncatedPieceIndex(m, last), last);
  if (end_piece < origin_piece_)
    return 0.0;
  const CubicPiece& px = table_->xPiece(end_piece);
  const CubicPiece& py = table_->yPiece(end_piece);
  const double end_start = static_cast<double>(end_piece);
  const double end_end = std::min(m, end_start + 1.0);
  // The head runs to the piece's far knot, which may lie beyond m, so this part is integrated
  // directly.
  if (end_piece == origin_piece_)
    return pieceArcLength(px, py, std::max(origin_, end_start), end_end);
  if (end_end == end_start + 1.0)  // up to the last knot: the whole last piece is in the table
    return origin_head_ + (table_->cumulative(end_piece + 1) - table_->cumulative(origin_piece_ + 1));
  // From 1.25 to 3.5 this is cumulative(3) - cumulative(2), piece 2 alone; the head covers 1.25 to
  // 2 and the integral 3 to 3.5.
  const double whole = table_->cumulative(end_piece) - table_->cumulative(origin_piece_ + 1);
  return origin_head_ + whole + pieceArcLength(px, py, end_start, end_end);
}

double SplineQueries::length(double a, double b) const
{
  return from(a).to(b);
}

ArcLengthFromOrigin SplineQueries::from(double origin) const
{
  if (method == QueryMethod::Literal)
    return ArcLengthFromOrigin(spline_x, spline_y, origin);
  return ArcLengthFromOrigin(table, origin);
}
}  // namespace PathPlanner
