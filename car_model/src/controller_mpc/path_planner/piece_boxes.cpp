#include "controller_mpc/path_planner_piece_boxes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PathPlanner
{
inline namespace car_model_build
{
namespace
{
// Bound on the rounding of Horner's scheme for p(s), 0 <= s <= 1: a few
// units in the last place of |c0| + |c1| + |c2| + |c3|.
double evaluationError(const LocalCubic& p)
{
  const double magnitude = std::abs(p.c0) + std::abs(p.c1) + std::abs(p.c2) + std::abs(p.c3);
  return 16.0 * std::numeric_limits<double>::epsilon() * magnitude;
}

// Smallest and largest value of the cubic on [0, 1]: at the ends and where
// p' = c1 + 2 c2 s + 3 c3 s^2 vanishes inside; widened by the rounding of
// the values and a relative part for an extreme located slightly off.
void cubicRange(const LocalCubic& p, double* low, double* high)
{
  *low = std::min(p.value(0.0), p.value(1.0));
  *high = std::max(p.value(0.0), p.value(1.0));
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
    if (roots[k] > 0.0 && roots[k] < 1.0)
    {
      *low = std::min(*low, p.value(roots[k]));
      *high = std::max(*high, p.value(roots[k]));
    }
  const double widening =
      evaluationError(p) + 1e-9 * (*high - *low) + 1e-12 * std::max(std::abs(*low), std::abs(*high));
  *low -= widening;
  *high += widening;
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

void PieceBoxes::build(const std::vector<LocalCubic>& x_pieces, const std::vector<LocalCubic>& y_pieces)
{
  levels_.clear();
  const std::size_t pieces = std::min(x_pieces.size(), y_pieces.size());
  if (pieces == 0)
    return;
  std::vector<Box> boxes(pieces);
  for (std::size_t i = 0; i < pieces; ++i)
  {
    cubicRange(x_pieces[i], &boxes[i].min_x, &boxes[i].max_x);
    cubicRange(y_pieces[i], &boxes[i].min_y, &boxes[i].max_y);
  }
  levels_.push_back(std::move(boxes));
  while (levels_.back().size() > 1)
  {
    const std::vector<Box>& below = levels_.back();
    std::vector<Box> above((below.size() + 1) / 2);
    for (std::size_t j = 0; j < above.size(); ++j)
    {
      const Box& left = below[2 * j];
      const Box& right = below[std::min(2 * j + 1, below.size() - 1)];
      above[j] = Box{std::min(left.min_x, right.min_x), std::max(left.max_x, right.max_x),
                     std::min(left.min_y, right.min_y), std::max(left.max_y, right.max_y)};
    }
    levels_.push_back(std::move(above));
  }
}

double PieceBoxes::squaredDistance(std::size_t level, std::size_t index, double x, double y) const
{
  const Box& box = levels_[level][index];
  const double gx = axisGap(x, box.min_x, box.max_x);
  const double gy = axisGap(y, box.min_y, box.max_y);
  return gx * gx + gy * gy;
}
}  // namespace car_model_build
}  // namespace PathPlanner
