// A test room shared by the accuracy test and the benchmark: eight anchors
// near the ceiling of a 10 m x 10 m x 3 m room (corners at 3 m, wall middles
// at 2.7 m) and random tags below them, with their ranges in millimetres.
#ifndef TRILATERATION_TEST_ROOM_H
#define TRILATERATION_TEST_ROOM_H

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>

#include "trilateration/trilateration.h"

namespace room
{
const vec3d kAnchors[8] = {{0, 0, 3},   {10, 0, 3},   {10, 10, 3},  {0, 10, 3},
                           {5, 0, 2.7}, {10, 5, 2.7}, {5, 10, 2.7}, {0, 5, 2.7}};

struct Sample
{
  vec3d tag;      // metres
  int ranges[8];  // millimetres; 0 for an anchor not heard
};

// A tag uniform in x, y in [0, 10] m and height in [0, 2] m, heard by
// `heard` anchors chosen at random (3..8), each range the true distance plus
// Gaussian noise of standard deviation noise_m, rounded to whole millimetres.
inline Sample make_sample(std::mt19937& rng, int heard, double noise_m)
{
  std::uniform_real_distribution<double> across(0.0, 10.0);
  std::uniform_real_distribution<double> height(0.0, 2.0);
  std::normal_distribution<double> noise(0.0, noise_m > 0 ? noise_m : 1.0);
  Sample s{};
  s.tag.x = across(rng);
  s.tag.y = across(rng);
  s.tag.z = height(rng);
  std::array<int, 8> order;
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  for (int k = 0; k < heard; ++k)
  {
    const int a = order[k];
    double range = vnorm(vdiff(kAnchors[a], s.tag));
    if (noise_m > 0)
      range += noise(rng);
    s.ranges[a] = static_cast<int>(std::lround(range * 1000.0));
  }
  return s;
}
}  // namespace room

#endif  // TRILATERATION_TEST_ROOM_H
