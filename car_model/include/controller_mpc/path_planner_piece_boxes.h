#pragma once

#include <natural_spline/natural_cubic_spline.h>

#include <vector>

namespace PathPlanner
{
// A box around each piece i of the curve (x(t), y(t)) over [i, i+1] that
// holds every point the spline evaluates there, rounding included: the
// cubic's extremes on the piece, widened by a bound on the evaluation error
// of the global-parameter coefficients. No point of a piece lies nearer to
// a position than its box, so the nearest-point search may skip the pieces
// whose box lies farther than its best candidate so far.
class PieceBoxes
{
public:
  void build(const natural_spline::NaturalCubicSpline& spline_x, const natural_spline::NaturalCubicSpline& spline_y);
  std::size_t size() const { return boxes_.size(); }
  // Squared distance from (x, y) to box i, computed so that it never exceeds
  // the computed squared distance to any point of the piece.
  double squaredDistance(std::size_t i, double x, double y) const;

private:
  struct Box
  {
    double min_x, max_x, min_y, max_y;
  };
  std::vector<Box> boxes_;
};
}  // namespace PathPlanner
