#pragma once

#include <controller_mpc/path_planner_local_pieces.h>

#include <cstddef>
#include <vector>

namespace PathPlanner
{
inline namespace car_model_build
{
// A box around each piece i of the curve (x(s), y(s)), s in [0, 1], that
// holds every point the local pieces evaluate there, rounding included (the
// cubic's extremes on [0, 1], widened by a bound on Horner's rounding), and
// a tree of boxes over runs of consecutive pieces: level 0 holds the
// pieces' boxes, each box of level k+1 the union of two boxes of level k.
// No point of a piece lies nearer to a position than any box that holds
// it, so a nearest-point search may skip every run whose box lies farther
// than its best candidate so far; walking the tree nearest box first, it
// solves a few pieces and looks at O(log n) boxes on a track of n pieces.
class PieceBoxes
{
public:
  void build(const std::vector<LocalCubic>& x_pieces, const std::vector<LocalCubic>& y_pieces);
  std::size_t size() const { return levels_.empty() ? 0 : levels_[0].size(); }
  // Number of levels; the top one holds a single box (none without pieces).
  std::size_t levels() const { return levels_.size(); }
  // Squared distance from (x, y) to box `index` of `level`, computed so that
  // it never exceeds the computed squared distance to any point inside.
  double squaredDistance(std::size_t level, std::size_t index, double x, double y) const;
  // Number of boxes of `level`; box j of level k covers the pieces
  // [j 2^k, min((j+1) 2^k, size())).
  std::size_t boxesAt(std::size_t level) const { return levels_[level].size(); }

private:
  struct Box
  {
    double min_x, max_x, min_y, max_y;
  };
  std::vector<std::vector<Box>> levels_;
};
}  // namespace car_model_build
}  // namespace PathPlanner
