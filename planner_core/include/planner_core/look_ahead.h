#pragma once

#include "planner_core/arc_length.h"

namespace PathPlanner
{
// Bisection for the parameter at arc length d from the origin of `length`,
// inside [l, r]: while r - l > eps, m = (l + r)/2 and l = m when
// d >= L(origin, m), else r = m; the answer is (l + r)/2. A distance beyond
// r gives a parameter just below r. The loop also ends when l and r are
// adjacent doubles, so no eps (zero, negative) can make it spin.
double bisectToArcLength(const ArcLengthFromOrigin& length, double l, double r, double d, double eps);

// The look-ahead without a wrap: t itself when d < eps, otherwise the
// bisection over [t, spline_max_t] from origin t.
double pointWithFixedDistanceNoWrap(const SplineQueries& queries, double spline_max_t, double t, double d,
                                    double eps);
}  // namespace PathPlanner
