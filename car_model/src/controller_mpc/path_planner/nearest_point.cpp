// Exact nearest point of the car_model build. On each piece, written in its
// own parameter s = t - i on [0, 1], the squared distance to (x, y) is of
// degree six in s; the rising roots of its half derivative (the distance's
// minima inside the piece) and the piece's start knot (and the track's end)
// are the candidates, and the strictly nearest candidate wins, the first
// one (by piece, then by candidate order) among equals.
#include "controller_mpc/path_planner.h"
#include "controller_mpc/quintic_solver.h"

#include <cmath>
#include <limits>

namespace PathPlanner
{
inline namespace car_model_build
{
namespace
{
const double kSignChangeThreshold = 1e-12;

// With x(s) = a + b s + c s^2 + d s^3 and y(s) = e + f s + g s^2 + h s^3,
// (x(s) - x) x'(s) + (y(s) - y) y'(s).
QuinticSolver::QuinticPolynomial distanceDerivative(const LocalCubic& px, const LocalCubic& py, double x, double y)
{
  const double a = px.c0 - x, b = px.c1, c = px.c2, d = px.c3;
  const double e = py.c0 - y, f = py.c1, g = py.c2, h = py.c3;
  return QuinticSolver::QuinticPolynomial{
      b * a + f * e,
      b * b + f * f + 2 * c * a + 2 * g * e,
      3 * (b * c + f * g + d * a + h * e),
      2 * (c * c + g * g + 2 * b * d + 2 * f * h),
      5 * (c * d + g * h),
      3 * (d * d + h * h),
  };
}

double squaredDistanceAt(const LocalCubic& px, const LocalCubic& py, double s, double x, double y)
{
  const double dx = x - px.value(s);
  const double dy = y - py.value(s);
  return dx * dx + dy * dy;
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
  std::size_t pieces = std::min(local_x_.size(), local_y_.size());
  while (pieces > 0 && !(static_cast<double>(pieces - 1) < spline_max_t_))
    --pieces;
  return pieces;
}

void Planner::offerSegment(std::size_t segment, double x, double y, double eps, std::vector<double>* candidates,
                           NearestSoFar* best) const
{
  const LocalCubic& px = local_x_[segment];
  const LocalCubic& py = local_y_[segment];
  const double start = static_cast<double>(segment);
  // The knot that starts the piece, then the minima inside it, then (last
  // piece only) the end of the track.
  best->offer(squaredDistanceAt(px, py, 0.0, x, y), start, segment, 0);
  QuinticSolver::risingRoots(distanceDerivative(px, py, x, y), 0.0, 1.0, *candidates, eps, kSignChangeThreshold);
  std::size_t index = 1;
  for (const double s : *candidates)
    best->offer(squaredDistanceAt(px, py, s, x, y), start + s, segment, index++);
  if (segment + 1 == searchedPieces())
    best->offer(squaredDistanceAt(px, py, 1.0, x, y), start + 1.0, segment, index);
}

void Planner::offerNearbySegments(double x, double y, double eps, std::vector<double>* candidates,
                                  NearestSoFar* best) const
{
  // Depth-first over the box tree, the nearer child first; a box is left
  // out only when it lies strictly farther than the best candidate, so the
  // search takes every candidate the full search could prefer.
  struct Node
  {
    std::size_t level, index;
  };
  Node stack[2 * 64];
  int pending = 0;
  stack[pending++] = Node{piece_boxes_.levels() - 1, 0};
  const std::size_t pieces = searchedPieces();
  while (pending > 0)
  {
    const Node node = stack[--pending];
    if (piece_boxes_.squaredDistance(node.level, node.index, x, y) > best->dist_2)
      continue;
    if (node.level == 0)
    {
      if (node.index < pieces)
        offerSegment(node.index, x, y, eps, candidates, best);
      continue;
    }
    const std::size_t left = 2 * node.index, right = left + 1;
    const std::size_t below = node.level - 1;
    if (right >= piece_boxes_.boxesAt(below))
    {
      stack[pending++] = Node{below, left};
      continue;
    }
    const bool right_first =
        piece_boxes_.squaredDistance(below, right, x, y) < piece_boxes_.squaredDistance(below, left, x, y);
    stack[pending++] = Node{below, right_first ? left : right};
    stack[pending++] = Node{below, right_first ? right : left};
  }
}

double Planner::nearestPointOnSpline(double x, double y, double eps) const
{
  NearestSoFar best{std::numeric_limits<double>::infinity(), 0.0, 0, 0, false};
  // No candidate has a finite distance to a position that is not finite.
  if (!std::isfinite(x) || !std::isfinite(y))
    return best.t;
  std::vector<double> candidates;
  const std::size_t pieces = searchedPieces();
  if (query_method_ == QueryMethod::Literal || piece_boxes_.size() < pieces || pieces == 0)
  {
    for (std::size_t segment = 0; segment < pieces; ++segment)
      offerSegment(segment, x, y, eps, &candidates, &best);
    return best.t;
  }
  offerNearbySegments(x, y, eps, &candidates, &best);
  return best.t;
}
}  // namespace car_model_build
}  // namespace PathPlanner
