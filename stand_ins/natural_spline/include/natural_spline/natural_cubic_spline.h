#pragma once

#include <cstddef>
#include <vector>

namespace natural_spline
{
// One cubic piece p(t) = c0 + c1*t + c2*t^2 + c3*t^3, written in the global
// parameter t of the spline (not in t - t_i), so a caller can read the
// coefficients of several pieces and combine them without shifting.
struct CubicPiece
{
  double c0;
  double c1;
  double c2;
  double c3;

  // Horner: ((c3*t + c2)*t + c1)*t + c0.
  double value(double t) const { return ((c3 * t + c2) * t + c1) * t + c0; }
  // p'(t) = c1 + 2*c2*t + 3*c3*t^2.
  double derivative(double t) const { return (3.0 * c3 * t + 2.0 * c2) * t + c1; }
  // p''(t) = 2*c2 + 6*c3*t.
  double secondDerivative(double t) const { return 2.0 * c2 + 6.0 * c3 * t; }
};

// Natural cubic spline through the knots (t_i, y_i), i = 0 .. n-1, with
// t_0 < t_1 < ... < t_(n-1): twice continuously differentiable, cubic on each
// [t_i, t_(i+1)], and with second derivative zero at t_0 and t_(n-1).
//
// The second derivatives M_i at the knots solve, for i = 1 .. n-2,
//   h_(i-1) M_(i-1) + 2 (h_(i-1) + h_i) M_i + h_i M_(i+1)
//       = 6 ((y_(i+1) - y_i) / h_i - (y_i - y_(i-1)) / h_(i-1)),
// with h_i = t_(i+1) - t_i and M_0 = M_(n-1) = 0.
//
// Evaluation picks piece i for t in [t_i, t_(i+1)), the last piece for
// t >= t_(n-2). Outside [t_0, t_(n-1)] the spline extrapolates with its end
// piece: below t_0 the polynomial of piece 0, above t_(n-1) the polynomial of
// the last piece (both cubic, so the curvature does not stay zero out there).
//
// A single knot gives the constant y_0 with no pieces. An empty spline
// (default-constructed, or never fitted successfully) evaluates to NaN.
class NaturalCubicSpline
{
public:
  NaturalCubicSpline() = default;

  // Fits the spline through the knots. Returns false, and leaves the spline
  // as it was, when the arrays differ in length or are empty, or when the t
  // are not finite and strictly increasing. The y are taken as they are (a
  // non-finite y gives non-finite pieces next to it).
  bool fit(const std::vector<double>& t, const std::vector<double>& y);

  // Fits the clamped spline through the knots instead: the first derivative
  // is slope_start at t_0 and slope_end at t_(n-1) in place of the zero
  // second derivatives. The end rows of the system above become
  //   2 h_0 M_0 + h_0 M_1 = 6 ((y_1 - y_0) / h_0 - slope_start),
  //   h_(n-2) M_(n-2) + 2 h_(n-2) M_(n-1) = 6 (slope_end - (y_(n-1) - y_(n-2)) / h_(n-2)).
  // Refused like fit, and also for a single knot or a slope that is not
  // finite.
  bool fitClamped(const std::vector<double>& t, const std::vector<double>& y, double slope_start, double slope_end);

  bool empty() const { return knots_.empty(); }
  // Number of knots n.
  std::size_t size() const { return knots_.size(); }
  const std::vector<double>& knots() const { return knots_; }
  // The n-1 pieces; piece i covers [t_i, t_(i+1)].
  const std::vector<CubicPiece>& pieces() const { return pieces_; }

  // Index of the piece that evaluates t (see above); 0 when there is none.
  std::size_t pieceIndex(double t) const;

  double value(double t) const;
  double operator()(double t) const { return value(t); }
  double derivative(double t) const;
  double secondDerivative(double t) const;

private:
  void setPieces(const std::vector<double>& t, const std::vector<double>& y, const std::vector<double>& m);

  std::vector<double> knots_;
  std::vector<CubicPiece> pieces_;
  double constant_ = 0.0;    // value of a single-knot spline
  bool unit_knots_ = false;  // t_i = i: the piece of t is floor(t), clamped
};
}  // namespace natural_spline
