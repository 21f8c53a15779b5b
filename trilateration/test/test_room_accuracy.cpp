// Position error of GetLocation over random tags in a room. The figures are
// printed (and recorded in the test's XML); the medians are bounded (and the
// 95th percentiles with noise), not the largest error, since the mirror choice by height and
// the halving of the refinement cases can put single answers far from the tag
// in some anchor geometries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "room.h"

namespace
{
constexpr int kTags = 2000;

struct Figure
{
  double median_mm;
  double p95_mm;
  double max_mm;
  int failures;
};

// heard < 0: a random number of anchors, 3 to 8, for every tag.
Figure measure(int heard, double noise_m, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> how_many(3, 8);
  std::vector<double> errors;
  int failures = 0;
  testing::internal::CaptureStdout();  // the ranking lines of five or more anchors
  for (int n = 0; n < kTags; ++n)
  {
    const room::Sample s = room::make_sample(rng, heard > 0 ? heard : how_many(rng), noise_m);
    vec3d best{0, 0, 0};
    if (GetLocation(&best, room::kAnchors, s.ranges) < 0)
      ++failures;
    else
      errors.push_back(vnorm(vdiff(best, s.tag)) * 1000.0);
  }
  testing::internal::GetCapturedStdout();
  Figure f{0, 0, 0, failures};
  if (!errors.empty())
  {
    std::sort(errors.begin(), errors.end());
    f.median_mm = errors[errors.size() / 2];
    f.p95_mm = errors[errors.size() * 95 / 100];
    f.max_mm = errors.back();
  }
  return f;
}

void report(const char* what, const Figure& f)
{
  std::printf("%-34s median %9.3f mm  p95 %9.3f mm  max %9.3f mm  failures %d of %d\n", what, f.median_mm, f.p95_mm,
              f.max_mm, f.failures, kTags);
  const std::string key(what);
  testing::Test::RecordProperty(key + " median_mm", std::to_string(f.median_mm));
  testing::Test::RecordProperty(key + " max_mm", std::to_string(f.max_mm));
}
}  // namespace

TEST(RoomAccuracy, ExactRanges)
{
  const Figure all = measure(8, 0, 1);
  const Figure some = measure(-1, 0, 2);
  report("exact ranges, 8 anchors", all);
  report("exact ranges, 3 to 8 anchors", some);
  EXPECT_LT(all.median_mm, 5.0);
  EXPECT_LT(some.median_mm, 5.0);
}

// Ranges with 5 cm of noise: the answer stays about two noise widths from
// the tag. Measured with these seeds: median 104 mm and p95 401 mm with eight
// anchors, median 119 mm and p95 663 mm with three to eight, 8 failures of
// 2000. The bounds leave about a quarter of room over these figures; the
// upper candidate's height taken for the tag's puts the medians at 3.2 m.
TEST(RoomAccuracy, FiveCentimetreNoise)
{
  const Figure all = measure(8, 0.05, 3);
  const Figure some = measure(-1, 0.05, 4);
  report("5 cm noise, 8 anchors", all);
  report("5 cm noise, 3 to 8 anchors", some);
  EXPECT_LT(all.median_mm, 130.0);
  EXPECT_LT(all.p95_mm, 500.0);
  EXPECT_EQ(all.failures, 0);
  EXPECT_LT(some.median_mm, 150.0);
  EXPECT_LT(some.p95_mm, 830.0);
  EXPECT_LE(some.failures, 20);
}
