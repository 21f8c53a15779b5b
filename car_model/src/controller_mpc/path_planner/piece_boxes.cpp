#include "controller_mpc/path_planner_piece_boxes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PathPlanner
{
namespace
{
using natural_spline::CubicPiece;

// Bound on the rounding of Horner's scheme for p(t) with |t| <= t_abs:
// a few units in the last place of sum |c_k| |t|^k.
double evaluationError(const CubicPiece& p, double t_abs)
{
  const double magnitude = ((std::abs(p.c3) * t_abs + std::abs(p.c2)) * t_abs + std::abs(p.c1)) * t_abs + std::abs(p.c0);
  return 16.0 * std::numeric_limits<double>::epsilon() * magnitude;
}

// Smallest and largest value of the cubic on [start, end]: at the ends and
// where p' = c1 + 2 c2 t + 3 c3 t^2 vanishes inside.
void cubicRange(const CubicPiece& p, double start, double end, double* low, double* high)
{
  *low = std::min(p.value(start), p.value(end));
  *high = std::max(p.value(start), p.value(end));
  const double a = 3.0 * p.c3, b = 2.0 * p.c2, c = p.c1;
  double roots[2];
  int count = 0;
  if (a == 0.0)
  {
    if (b != 0.0)
      roots[count++] = -c / b;
  }
  else
  {
    const double disc = b * b - 4.0 * a * c;
    if (disc >= 0.0)
    {
      const double s = std::sqrt(disc);
      roots[count++] = (-b - s) / (2.0 * a);
      roots[count++] = (-b + s) / (2.0 * a);
    }
  }
  for (int k = 0; k < count; ++k)
    if (roots[k] > start && roots[k] < end)
    {
      *low = std::min(*low, p.value(roots[k]));
      *high = std::max(*high, p.value(roots[k]));
    }
}

// Widening of a range: the evaluation error of this piece and of the next
// (the spline evaluates the end t = i+1 on the next piece), and a relative
// part for an extreme located slightly off by the root formula.
double widening(const std::vector<CubicPiece>& pieces, std::size_t i, double low, double high)
{
  const double t_abs = static_cast<double>(i + 1);
  double error = evaluationError(pieces[i], t_abs);
  if (i + 1 < pieces.size())
    error += evaluationError(pieces[i + 1], t_abs);
  return error + 1e-9 * (high - low) + 1e-12 * std::max(std::abs(low), std::abs(high));
}

// Distance from v to [low, high] along one axis, never above |v - w| for w
// inside (subtraction rounds monotonically).
double axisGap(double v, double low, double high)
{
  if (v < low)
    return low - v;
  if (v > high)
    return v - high;
  return 0.0;
}
}  // namespace

void PieceBoxes::build(const natural_spline::NaturalCubicSpline& spline_x,
                       const natural_spline::NaturalCubicSpline& spline_y)
{
  const std::vector<CubicPiece>& px = spline_x.pieces();
  const std::vector<CubicPiece>& py = spline_y.pieces();
  const std::size_t pieces = std::min(px.size(), py.size());
  boxes_.resize(pieces);
  for (std::size_t i = 0; i < pieces; ++i)
  {
    const double start = static_cast<double>(i);
    Box& box = boxes_[i];
    cubicRange(px[i], start, start + 1.0, &box.min_x, &box.max_x);
    cubicRange(py[i], start, start + 1.0, &box.min_y, &box.max_y);
    const double wx = widening(px, i, box.min_x, box.max_x);
    const double wy = widening(py, i, box.min_y, box.max_y);
    box.min_x -= wx;
    box.max_x += wx;
    box.min_y -= wy;
    box.max_y += wy;
  }
}

double PieceBoxes::squaredDistance(std::size_t i, double x, double y) const
{
  const Box& box = boxes_[i];
  const double gx = axisGap(x, box.min_x, box.max_x);
  const double gy = axisGap(y, box.min_y, box.max_y);
  return gx * gx + gy * gy;
}
}  // namespace PathPlanner
