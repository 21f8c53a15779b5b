// Exact nearest point of the car_model build: on each piece the squared
// distance to (x, y) is of degree six in t; the roots of its half derivative
// are the candidates.
#include "controller_mpc/path_planner.h"
#include "controller_mpc/quintic_solver.h"

#include <limits>

namespace PathPlanner
{
namespace
{
const double kSignChangeThreshold = 1e-12;

// With x(t) = a + b t + c t^2 + d t^3 and y(t) = e + f t + g t^2 + h t^3,
// (x(t) - x) x'(t) + (y(t) - y) y'(t).
QuinticSolver::QuinticPolynomial distanceDerivative(const CubicPiece& px, const CubicPiece& py, double x, double y)
{
  const double a = px.c0, b = px.c1, c = px.c2, d = px.c3;
  const double e = py.c0, f = py.c1, g = py.c2, h = py.c3;
  return QuinticSolver::QuinticPolynomial{
      b * (a - x) + f * (e - y),
      b * b + f * f + 2 * c * (a - x) + 2 * g * (e - y),
      3 * (b * c + f * g + d * (a - x) + h * (e - y)),
      2 * (c * c + g * g + 2 * b * d + 2 * f * h),
      5 * (c * d + g * h),
      3 * (d * d + h * h),
  };
}
}  // namespace

double Planner::nearestPointOnSpline(double x, double y, double eps) const
{
  double min_dist_2 = std::numeric_limits<double>::infinity();
  double min_t = 0.0;
  const std::size_t pieces = std::min(spline_x_.pieces().size(), spline_y_.pieces().size());
  std::vector<double> candidates;
  for (std::size_t segment = 0; segment < pieces && static_cast<double>(segment) < spline_max_t_; ++segment)
  {
    const QuinticSolver::QuinticPolynomial quintic =
        distanceDerivative(spline_x_.pieces()[segment], spline_y_.pieces()[segment], x, y);
    const double start = static_cast<double>(segment);
    QuinticSolver::solveRealRootsSpecialForCubicSplineDerivative(quintic, start, start + 1.0, candidates, eps,
                                                                 kSignChangeThreshold);
    for (double t : candidates)
    {
      const double dx = x - spline_x_(t);
      const double dy = y - spline_y_(t);
      const double dist_2 = dx * dx + dy * dy;
      if (dist_2 < min_dist_2)
      {
        min_dist_2 = dist_2;
        min_t = t;
      }
    }
  }
  return min_t;
}
}  // namespace PathPlanner
