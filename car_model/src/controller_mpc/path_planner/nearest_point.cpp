// Exact nearest point of the car_model build: on each piece the squared
// distance to (x, y) is of degree six in t; the roots of its half derivative
// are the candidates, and the strictly nearest candidate wins, the first
// one (by piece, then by the solver's order) among equals.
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

void Planner::NearestSoFar::offer(double dist_2_candidate, double t_candidate, std::size_t segment_candidate,
                                  std::size_t index_candidate)
{
  const bool earlier =
      !found || segment_candidate < segment || (segment_candidate == segment && index_candidate < index);
  if (dist_2_candidate < dist_2 || (found && dist_2_candidate == dist_2 && earlier))
  {
    dist_2 = dist_2_candidate;
    t = t_candidate;
    segment = segment_candidate;
    index = index_candidate;
    found = true;
  }
}

std::size_t Planner::searchedPieces() const
{
  std::size_t pieces = std::min(spline_x_.pieces().size(), spline_y_.pieces().size());
  while (pieces > 0 && !(static_cast<double>(pieces - 1) < spline_max_t_))
    --pieces;
  return pieces;
}

void Planner::offerSegment(std::size_t segment, double x, double y, double eps, std::vector<double>* candidates,
                           NearestSoFar* best) const
{
  const QuinticSolver::QuinticPolynomial quintic =
      distanceDerivative(spline_x_.pieces()[segment], spline_y_.pieces()[segment], x, y);
  const double start = static_cast<double>(segment);
  QuinticSolver::solveRealRootsSpecialForCubicSplineDerivative(quintic, start, start + 1.0, *candidates, eps,
                                                               kSignChangeThreshold);
  for (std::size_t k = 0; k < candidates->size(); ++k)
  {
    const double t = (*candidates)[k];
    const double dx = x - spline_x_(t);
    const double dy = y - spline_y_(t);
    best->offer(dx * dx + dy * dy, t, segment, k);
  }
}

double Planner::nearestPointOnSpline(double x, double y, double eps) const
{
  NearestSoFar best{std::numeric_limits<double>::infinity(), 0.0, 0, 0, false};
  std::vector<double> candidates;
  const std::size_t pieces = searchedPieces();
  if (query_method_ == QueryMethod::Literal || piece_boxes_.size() < pieces)
  {
    for (std::size_t segment = 0; segment < pieces; ++segment)
      offerSegment(segment, x, y, eps, &candidates, &best);
    return best.t;
  }
  // The piece whose box lies nearest first, for a tight bound early; then
  // every piece whose box could still hold a candidate as near.
  std::size_t first = 0;
  double first_bound = std::numeric_limits<double>::infinity();
  for (std::size_t segment = 0; segment < pieces; ++segment)
  {
    const double bound = piece_boxes_.squaredDistance(segment, x, y);
    if (bound < first_bound)
    {
      first_bound = bound;
      first = segment;
    }
  }
  if (pieces > 0)
    offerSegment(first, x, y, eps, &candidates, &best);
  for (std::size_t segment = 0; segment < pieces; ++segment)
    if (segment != first && !(piece_boxes_.squaredDistance(segment, x, y) > best.dist_2))
      offerSegment(segment, x, y, eps, &candidates, &best);
  return best.t;
}
}  // namespace PathPlanner
