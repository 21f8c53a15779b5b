/*
 * Finds the largest squared length of the second derivative (x'', y'') between two parameters,
 * without a root or a division by speed, piece by piece; a range touching no piece gives 0.
 */
#include "planner_core/max_curvature.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PathPlanner
{
double maxCurvature(const NaturalCubicSpline& spline_x, const NaturalCubicSpline& spline_y, double l, double r,
                    double /*numerical_eps*/)
{
  if (std::isnan(l) || std::isnan(r))
    return std::numeric_limits<double>::quiet_NaN();
  const int last = std::min(lastPieceIndex(spline_x), lastPieceIndex(spline_y));
  const int first_piece = truncatedPieceIndex(l, last);
  const int last_piece = std::min(truncatedPieceIndex(r, last), last);
  double result = 0.0;
  for (int i = first_piece; i <= last_piece; ++i)
  {
    const CubicPiece& cx = spline_x.pieces()[static_cast<std::size_t>(i)];
    const CubicPiece& cy = spline_y.pieces()[static_cast<std::size_t>(i)];
    // The squares of 2 c2 + 6 c3 t for x and y add up to a t^2 + b t + c. As a >= 0 this is
    // convex, so testing both ends of each part finds its maximum.
    const double a = 36.0 * (cx.c3 * cx.c3 + cy.c3 * cy.c3);
    const double b = 24.0 * (cx.c2 * cx.c3 + cy.c2 * cy.c3);
    const double c = 4.0 * (cx.c2 * cx.c2 + cy.c2 * cy.c2);
    const double start = std::max(l, static_cast<double>(i));
    const double end = std::min(r, static_cast<double>(i + 1));
    result = std::max({result, (a * start + b) * start + c, (a * end + b) * end + c});
  }
  return result;
}
}  // namespace PathPlanner
