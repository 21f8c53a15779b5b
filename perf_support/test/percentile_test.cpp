// The percentile rule against figures computed with numpy.percentile (its
// default, linear interpolation between the closest ranks), and its answers
// where there is no figure to give.
#include <perf_support/percentile.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using perf_support::percentile;

TEST(Percentile, MatchesNumpyLinear)
{
  std::vector<double> hundred(100);
  std::iota(hundred.begin(), hundred.end(), 1.0);
  struct Case
  {
    std::vector<double> samples;
    double p;
    double expected;  // numpy.percentile(samples, p)
  };
  const Case cases[] = {
      {hundred, 50.0, 50.5},      {hundred, 99.0, 99.01},
      {hundred, 0.0, 1.0},        {hundred, 100.0, 100.0},
      {{1, 2, 3, 4}, 25.0, 1.75}, {{5, 1, 3}, 50.0, 3.0},  // unsorted input
      {{10, 0}, 99.0, 9.9},       {{0.3, 0.1, 0.2, 0.9, 0.5}, 90.0, 0.74},
      {{7}, 99.0, 7.0},
  };
  for (const Case& c : cases)
  {
    EXPECT_NEAR(percentile(c.samples, c.p), c.expected, 1e-12) << "p" << c.p << " of " << c.samples.size();
  }
}

TEST(Percentile, NoFigureWithoutSamplesOrForABadRankOrNotANumber)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(percentile({}, 50.0)));
  EXPECT_TRUE(std::isnan(percentile({1.0, 2.0}, -1.0)));
  EXPECT_TRUE(std::isnan(percentile({1.0, 2.0}, 100.5)));
  EXPECT_TRUE(std::isnan(percentile({1.0, 2.0}, nan)));
  EXPECT_TRUE(std::isnan(percentile({1.0, nan, 2.0}, 50.0)));
}
}  // namespace
