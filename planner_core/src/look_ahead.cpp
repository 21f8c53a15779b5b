#include "planner_core/look_ahead.h"

namespace PathPlanner
{
double bisectToArcLength(const ArcLengthFromOrigin& length, double l, double r, double d, double eps)
{
  while (r - l > eps)
  {
    const double m = (l + r) / 2.0;
    if (!(m > l && m < r))
      break;
    if (d >= length.to(m))
      l = m;
    else
      r = m;
  }
  return (l + r) / 2.0;
}

double pointWithFixedDistanceNoWrap(const SplineQueries& queries, double spline_max_t, double t, double d,
                                    double eps)
{
  if (d < eps)
    return t;
  return bisectToArcLength(queries.from(t), t, spline_max_t, d, eps);
}
}  // namespace PathPlanner
