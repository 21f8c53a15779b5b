#pragma once
// The positions (row, column) of a triplet matrix's elements, sorted: what
// must stay the same between the solves of one controller (the sparsity
// pattern is set up once).

#include <algorithm>
#include <utility>
#include <vector>

namespace qp_layer_testing
{
using Positions = std::vector<std::pair<int, int>>;

template <typename Matrix>
Positions positionsOf(const Matrix& matrix)
{
  Positions positions;
  for (const auto& element : matrix.elements_)
    positions.emplace_back(element.r, element.c);
  std::sort(positions.begin(), positions.end());
  return positions;
}
}  // namespace qp_layer_testing
