// Wall-clock seconds for the timing fields of the info record. Timing is
// only reported; no decision of the iteration depends on it unless a time
// limit is set.
#pragma once

#include <chrono>

namespace admm_qp
{

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace admm_qp
