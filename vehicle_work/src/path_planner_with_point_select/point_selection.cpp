#include "vehicle_work/path_planner_point_selection.h"

#include "vehicle_work/path_planner_curvature.h"

#include <algorithm>
#include <cmath>

namespace PathPlanner
{
inline namespace vehicle_work_build
{
namespace
{
const std::size_t kSelectionTarget = 200;  // thin above it, and aim at it
const std::size_t kWindow = 50;

// Drops all but the first point of each of b groups that cut the window
// [begin, begin + k): b - r groups of q = k div b, then r groups of q + 1.
void thinWindow(std::size_t begin, std::size_t k, std::size_t b, std::vector<bool>* keep)
{
  const std::size_t q = k / b;
  const std::size_t r = k % b;
  std::size_t offset = 0;
  for (std::size_t group = 0; group < b; ++group)
  {
    const std::size_t size = (group < b - r) ? q : q + 1;
    for (std::size_t i = 1; i < size; ++i)
      (*keep)[begin + offset + i] = false;
    offset += size;
  }
}
}  // namespace

std::vector<bool> selectTrackPoints(const std::vector<geometry_msgs::Point>& points, double weight_divisor)
{
  const std::size_t n = points.size();
  std::vector<bool> keep(n, true);
  if (n <= kSelectionTarget)
    return keep;

  std::vector<double> weight(n);
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i)
  {
    const double c = (i == 0 || i == n - 1) ? 0.0 : threePointCurvature(points[i - 1], points[i], points[i + 1]);
    weight[i] = std::abs(c) + 1.0 / weight_divisor;
    total += weight[i];
  }
  for (std::size_t begin = 0; begin < n; begin += kWindow)
  {
    const std::size_t k = std::min(kWindow, n - begin);
    double window_weight = 0.0;
    for (std::size_t i = begin; i < begin + k; ++i)
      window_weight += weight[i];
    const double quota = std::ceil(static_cast<double>(kSelectionTarget) * window_weight / total);
    // A quota that is not a number (weights overflowed) keeps the window whole.
    if (!(quota < static_cast<double>(k)))
      continue;
    const std::size_t b = quota >= 1.0 ? static_cast<std::size_t>(quota) : 1;
    thinWindow(begin, k, b, &keep);
  }
  return keep;
}
}  // namespace vehicle_work_build
}  // namespace PathPlanner
