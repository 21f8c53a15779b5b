#pragma once

#include <natural_spline/natural_cubic_spline.h>

#include <vector>

namespace PathPlanner
{
inline namespace car_model_build
{
// One cubic piece of a spline written in its own parameter s = t - i on
// [0, 1]: p(s) = c0 + c1 s + c2 s^2 + c3 s^3. The spline keeps its pieces in
// the global parameter t, whose coefficients grow like i^3 far along the
// knots and cancel when evaluated; in s every term stays of the size of the
// track, so values and the distance quintic keep their precision on any
// number of knots.
struct LocalCubic
{
  double c0, c1, c2, c3;
  double value(double s) const { return ((c3 * s + c2) * s + c1) * s + c0; }
  double derivative(double s) const { return (3.0 * c3 * s + 2.0 * c2) * s + c1; }
};

// The pieces of `spline` (knot i at t = i) in their own parameter, given the
// values the spline passes through at its knots: c0 = knot value i, c3 as
// it is, c2 = p''(i)/2 from the global c2 and c3 (a cancellation of size i,
// not i^3), and c1 from the two knot values, c1 = y_(i+1) - y_i - c2 - c3.
// Empty when the knot values do not match the pieces.
std::vector<LocalCubic> localPieces(const natural_spline::NaturalCubicSpline& spline,
                                    const std::vector<double>& knot_values);
}  // namespace car_model_build
}  // namespace PathPlanner
