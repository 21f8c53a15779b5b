#pragma once
// The one percentile rule of every benchmark counter and timing report:
// linear interpolation between the closest ranks. The sorted samples
// x[0] <= ... <= x[n-1] give rank h = (n - 1) * p / 100, and the percentile is
// x[floor(h)] + (h - floor(h)) * (x[floor(h) + 1] - x[floor(h)]). That is
// NumPy's default (numpy.percentile, method "linear"), so the Python reports
// give the same figure for the same samples.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace perf_support
{
// Percentile p (0 <= p <= 100) of the samples. NaN when there is no sample,
// when p is outside [0, 100] or not a number, or when a sample is not a
// number (a sort over NaN would give no defined order).
inline double percentile(std::vector<double> samples, double p)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (samples.empty() || !(p >= 0.0 && p <= 100.0))
    return nan;
  for (double s : samples)
    if (std::isnan(s))
      return nan;
  std::sort(samples.begin(), samples.end());
  const double rank = static_cast<double>(samples.size() - 1) * p / 100.0;
  const std::size_t below = static_cast<std::size_t>(std::floor(rank));
  if (below + 1 >= samples.size())
    return samples.back();
  const double fraction = rank - static_cast<double>(below);
  return samples[below] + fraction * (samples[below + 1] - samples[below]);
}
}  // namespace perf_support
