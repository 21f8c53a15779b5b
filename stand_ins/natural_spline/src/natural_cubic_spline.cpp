#include "natural_spline/natural_cubic_spline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace natural_spline
{
namespace
{
bool strictlyIncreasingAndFinite(const std::vector<double>& t)
{
  for (std::size_t i = 0; i < t.size(); ++i)
  {
    if (!std::isfinite(t[i]))
      return false;
    if (i > 0 && !(t[i] > t[i - 1]))
      return false;
  }
  return true;
}

// Second derivatives M_0 .. M_(n-1) of the natural spline (M_0 = M_(n-1) = 0)
// by the Thomas algorithm; the system is strictly diagonally dominant.
std::vector<double> knotSecondDerivatives(const std::vector<double>& t, const std::vector<double>& y)
{
  const std::size_t n = t.size();
  std::vector<double> m(n, 0.0);
  if (n < 3)
    return m;
  const std::size_t inner = n - 2;
  std::vector<double> upper(inner, 0.0);  // super-diagonal after elimination
  std::vector<double> rhs(inner, 0.0);
  for (std::size_t k = 0; k < inner; ++k)
  {
    const std::size_t i = k + 1;
    const double h_prev = t[i] - t[i - 1];
    const double h_next = t[i + 1] - t[i];
    const double sub = (k == 0) ? 0.0 : h_prev;
    const double diag = 2.0 * (h_prev + h_next);
    const double r = 6.0 * ((y[i + 1] - y[i]) / h_next - (y[i] - y[i - 1]) / h_prev);
    const double pivot = diag - sub * (k == 0 ? 0.0 : upper[k - 1]);
    upper[k] = h_next / pivot;
    rhs[k] = (r - sub * (k == 0 ? 0.0 : rhs[k - 1])) / pivot;
  }
  for (std::size_t k = inner; k-- > 0;)
  {
    const double next = (k + 1 < inner) ? m[k + 2] : 0.0;
    m[k + 1] = rhs[k] - upper[k] * next;
  }
  return m;
}

// Second derivatives of the clamped spline: the tridiagonal system of all n
// knots (end rows from the given slopes), by the Thomas algorithm; it is
// strictly diagonally dominant as well.
std::vector<double> clampedSecondDerivatives(const std::vector<double>& t, const std::vector<double>& y,
                                             double slope_start, double slope_end)
{
  const std::size_t n = t.size();
  std::vector<double> sub(n, 0.0), diag(n, 0.0), super(n, 0.0), rhs(n, 0.0);
  const double h_first = t[1] - t[0];
  const double h_last = t[n - 1] - t[n - 2];
  diag[0] = 2.0 * h_first;
  super[0] = h_first;
  rhs[0] = 6.0 * ((y[1] - y[0]) / h_first - slope_start);
  for (std::size_t i = 1; i + 1 < n; ++i)
  {
    const double h_prev = t[i] - t[i - 1];
    const double h_next = t[i + 1] - t[i];
    sub[i] = h_prev;
    diag[i] = 2.0 * (h_prev + h_next);
    super[i] = h_next;
    rhs[i] = 6.0 * ((y[i + 1] - y[i]) / h_next - (y[i] - y[i - 1]) / h_prev);
  }
  sub[n - 1] = h_last;
  diag[n - 1] = 2.0 * h_last;
  rhs[n - 1] = 6.0 * (slope_end - (y[n - 1] - y[n - 2]) / h_last);
  for (std::size_t i = 1; i < n; ++i)
  {
    const double w = sub[i] / diag[i - 1];
    diag[i] -= w * super[i - 1];
    rhs[i] -= w * rhs[i - 1];
  }
  std::vector<double> m(n, 0.0);
  m[n - 1] = rhs[n - 1] / diag[n - 1];
  for (std::size_t i = n - 1; i-- > 0;)
    m[i] = (rhs[i] - super[i] * m[i + 1]) / diag[i];
  return m;
}

// Piece on [t0, t1] with end values y0, y1 and end second derivatives m0, m1,
// first in the local parameter s = t - t0:
//   y0 + b s + (m0/2) s^2 + ((m1 - m0)/(6h)) s^3,  b = (y1 - y0)/h - h (2 m0 + m1)/6,
// then expanded in the global t.
CubicPiece globalPiece(double t0, double t1, double y0, double y1, double m0, double m1)
{
  const double h = t1 - t0;
  const double a = y0;
  const double b = (y1 - y0) / h - h * (2.0 * m0 + m1) / 6.0;
  const double c = m0 / 2.0;
  const double d = (m1 - m0) / (6.0 * h);
  CubicPiece p;
  p.c3 = d;
  p.c2 = c - 3.0 * d * t0;
  p.c1 = b - 2.0 * c * t0 + 3.0 * d * t0 * t0;
  p.c0 = a - b * t0 + c * t0 * t0 - d * t0 * t0 * t0;
  return p;
}
}  // namespace

bool NaturalCubicSpline::fit(const std::vector<double>& t, const std::vector<double>& y)
{
  if (t.empty() || t.size() != y.size() || !strictlyIncreasingAndFinite(t))
    return false;
  setPieces(t, y, knotSecondDerivatives(t, y));
  return true;
}

bool NaturalCubicSpline::fitClamped(const std::vector<double>& t, const std::vector<double>& y, double slope_start,
                                    double slope_end)
{
  if (t.size() < 2 || t.size() != y.size() || !strictlyIncreasingAndFinite(t) || !std::isfinite(slope_start) ||
      !std::isfinite(slope_end))
    return false;
  setPieces(t, y, clampedSecondDerivatives(t, y, slope_start, slope_end));
  return true;
}

void NaturalCubicSpline::setPieces(const std::vector<double>& t, const std::vector<double>& y,
                                   const std::vector<double>& m)
{
  std::vector<CubicPiece> pieces;
  pieces.reserve(t.size() - 1);
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    pieces.push_back(globalPiece(t[i], t[i + 1], y[i], y[i + 1], m[i], m[i + 1]));
  knots_ = t;
  pieces_ = std::move(pieces);
  constant_ = y[0];
  unit_knots_ = true;
  for (std::size_t i = 0; i < t.size() && unit_knots_; ++i)
    unit_knots_ = (t[i] == static_cast<double>(i));
}

std::size_t NaturalCubicSpline::pieceIndex(double t) const
{
  if (pieces_.size() < 2)
    return 0;
  // A NaN t lands on piece 0, like every t below t_1.
  if (!(t >= knots_[1]))
    return 0;
  const std::size_t last_piece = pieces_.size() - 1;
  if (unit_knots_)  // the same piece as the search below, without it
    return t >= static_cast<double>(last_piece) ? last_piece : static_cast<std::size_t>(t);
  // First interior knot above t; knots_[1 .. n-2] separate the pieces.
  const auto first = knots_.begin() + 1;
  const auto last = knots_.end() - 1;
  return static_cast<std::size_t>(std::upper_bound(first, last, t) - first);
}

double NaturalCubicSpline::value(double t) const
{
  if (pieces_.empty())
    return empty() ? std::numeric_limits<double>::quiet_NaN() : constant_;
  return pieces_[pieceIndex(t)].value(t);
}

double NaturalCubicSpline::derivative(double t) const
{
  if (pieces_.empty())
    return empty() ? std::numeric_limits<double>::quiet_NaN() : 0.0;
  return pieces_[pieceIndex(t)].derivative(t);
}

double NaturalCubicSpline::secondDerivative(double t) const
{
  if (pieces_.empty())
    return empty() ? std::numeric_limits<double>::quiet_NaN() : 0.0;
  return pieces_[pieceIndex(t)].secondDerivative(t);
}
}  // namespace natural_spline
