#pragma once

#include "planner_core/spline_path.h"

namespace PathPlanner
{
// Largest q(u) = x''(u)^2 + y''(u)^2 over u in [l, r]. On piece i with
// coefficients cx, cy, q(u) = a u^2 + b u + c with a = 36 (cx3^2 + cy3^2),
// b = 24 (cx2 cx3 + cy2 cy3), c = 4 (cx2^2 + cy2^2); a >= 0 makes q convex,
// so each piece's part [max(l, i), min(r, i+1)] has its largest value at an
// end. numerical_eps is accepted for the callers' sake and cannot change the
// answer. 0 for a spline without pieces; NaN when l or r is NaN.
double maxCurvature(const NaturalCubicSpline& spline_x, const NaturalCubicSpline& spline_y, double l, double r,
                    double numerical_eps);
}  // namespace PathPlanner
