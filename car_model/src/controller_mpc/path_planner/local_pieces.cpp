/*
 * Rewrites each spline piece from the track-wide parameter t to its own s = t - i on [0, 1],
 * giving an empty result when the knot count does not fit.
 */
#include "controller_mpc/path_planner_local_pieces.h"

namespace PathPlanner
{
inline namespace car_model_build
{
std::vector<LocalCubic> localPieces(const natural_spline::NaturalCubicSpline& spline,
                                    const std::vector<double>& knot_values)
{
  const std::vector<natural_spline::CubicPiece>& pieces = spline.pieces();
  std::vector<LocalCubic> local;
  if (knot_values.size() != pieces.size() + 1)
    return local;
  local.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i)
  {
    const natural_spline::CubicPiece& p = pieces[i];
    const double start = static_cast<double>(i);
    LocalCubic q;
    q.c3 = p.c3;
    q.c2 = p.c2 + 3.0 * p.c3 * start;
    q.c0 = knot_values[i];
    // Chosen so that s = 1 lands on the next knot value: the four coefficients sum to it.
    q.c1 = (knot_values[i + 1] - knot_values[i]) - q.c2 - q.c3;
    local.push_back(q);
  }
  return local;
}
}  // namespace car_model_build
}  // namespace PathPlanner
