// Vector helpers, geometry rate and line-sphere intersection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "trilateration/trilateration.h"

namespace
{
// The default tolerance of 0 demands equality, which suits the small whole and binary fractions
// used below.
void expect_vec(vec3d expected, vec3d actual, double tolerance = 0)
{
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}
}  // namespace

TEST(VectorOps, ComponentwiseOperations)
{
  const vec3d a{1, 2, 3};
  const vec3d b{4, 5, 6};
  expect_vec({-3, -3, -3}, vdiff(a, b));
  expect_vec({5, 7, 9}, vsum(a, b));
  expect_vec({2.5, 5, 7.5}, vmul(a, 2.5));
  expect_vec({0.5, 1, 1.5}, vdiv(a, 2));
  EXPECT_EQ(32, dot(a, b));
  expect_vec({0, 0, 1}, cross({1, 0, 0}, {0, 1, 0}));
  // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3); swapped operands would flip every sign.
  expect_vec({-3, 6, -3}, cross(a, b));
  EXPECT_EQ(13, vnorm({3, 4, 12}));
  // The difference is (3,4,12), whose squares add up to 169.
  EXPECT_EQ(13, vdist({4, 6, 15}, {1, 2, 3}));
}

TEST(VectorOps, DivisionByZeroIsNotChecked)
{
  // IEEE division gives infinity with the sign of the numerator, and NaN for 0/0. Callers must
  // rule out a zero divisor themselves.
  const vec3d v = vdiv({1, -1, 0}, 0);
  EXPECT_TRUE(std::isinf(v.x) && v.x > 0);
  EXPECT_TRUE(std::isinf(v.y) && v.y < 0);
  EXPECT_TRUE(std::isnan(v.z));
}

TEST(Gdoprate, PerpendicularDirectionsRateZeroParallelOne)
{
  const vec3d origin{0, 0, 0};
  // The rate is the largest |cosine| between any two of the three directions from the tag, so
  // distances do not matter.
  EXPECT_EQ(0, gdoprate(origin, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}));
  // Two anchors on one ray from the tag, whichever pair it is.
  EXPECT_NEAR(1, gdoprate(origin, {1, 1, 0}, {3, 3, 0}, {0, 0, 4}), 1e-15);
  // The parallel pair moves through the argument positions, so that leaving out one of the three
  // pairs would be noticed.
  EXPECT_NEAR(1, gdoprate(origin, {0, 0, 4}, {1, 1, 0}, {3, 3, 0}), 1e-15);
  EXPECT_NEAR(1, gdoprate(origin, {3, 3, 0}, {0, 0, 4}, {1, 1, 0}), 1e-15);
  // Opposite directions count like parallel ones.
  EXPECT_NEAR(1, gdoprate(origin, {1, 0, 0}, {0, 1, 0}, {-5, 0, 0}), 1e-15);
  // The largest |cosine|: 60 degrees between the first two, 90 otherwise.
  EXPECT_NEAR(0.5, gdoprate(origin, {1, 0, 0}, {0.5, std::sqrt(3.0) / 2, 0}, {0, 0, 1}), 1e-15);
}

TEST(Gdoprate, NeverAboveOneForAnchorsOnOneRay)
{
  // Rounded unit vectors along one ray can have a dot product just above 1
  // (1.0000000000000002 for some of these); the rate stays a cosine.
  const vec3d origin{0, 0, 0};
  // Many lengths are tried because the rounding error of a unit vector differs from one to the
  // next.
  for (int k = 1; k <= 200; ++k)
  {
    const vec3d near{0.1 * k, 0.3 * k, 0.7 * k};
    const vec3d far{near.x * 3.7, near.y * 3.7, near.z * 3.7};
    // The third direction has a |cosine| of about 0.91 with the ray, so the parallel pair decides
    // the rate.
    const double rate = gdoprate(origin, near, far, {0, 0, -4});
    // No tolerance above 1 is granted here, while the lower bound allows for rounding.
    EXPECT_LE(rate, 1.0) << k;
    EXPECT_GE(rate, 1.0 - 1e-15) << k;
  }
}

TEST(Gdoprate, TagOnAnchorIsNotANumber)
{
  // The direction to the first anchor has length zero and cannot be normalised; limiting the rate
  // to 1 must not turn that NaN into a number.
  EXPECT_TRUE(std::isnan(gdoprate({1, 1, 1}, {1, 1, 1}, {0, 3, 0}, {0, 0, 4})));
}

// A crossing lies at p1 + mu * (p2 - p1), so 0 is p1 and 1 is p2; mu1 holds the larger value.
struct SphereLineCase
{
  const char* what;
  vec3d p1, p2, centre;
  double radius;
  int result;
  double mu1, mu2;
};

TEST(Sphereline, CasesTable)
{
  // In the first row the unit sphere meets the line at x = 1 and x = -1, so mu is (1+2)/4 = 0.75
  // and (-1+2)/4 = 0.25. In the last z = 3 + mu, and the crossings at z = 1 and -1 give -2 and -4.
  const SphereLineCase cases[] = {
      {"through the centre", {-2, 0, 0}, {2, 0, 0}, {0, 0, 0}, 1, 0, 0.75, 0.25},
      {"reversed direction", {2, 0, 0}, {-2, 0, 0}, {0, 0, 0}, 1, 0, 0.75, 0.25},
      {"misses the sphere", {-2, 0, 0}, {2, 0, 0}, {0, 5, 0}, 1, -1, 0, 0},
      {"p1 equals p2", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 5, -1, 0, 0},
      {"tangent", {-2, 1, 0}, {2, 1, 0}, {0, 0, 0}, 1, 0, 0.5, 0.5},
      {"crossings outside the segment", {0, 0, 3}, {0, 0, 4}, {0, 0, 0}, 1, 0, -2, -4},
  };
  for (const SphereLineCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Starting from 99 proves that both outputs are set to 0 on failure, unlike those of
    // trilateration, which stay untouched.
    double mu1 = 99;
    double mu2 = 99;
    EXPECT_EQ(c.result, sphereline(c.p1, c.p2, c.centre, c.radius, &mu1, &mu2));
    EXPECT_DOUBLE_EQ(c.mu1, mu1);
    EXPECT_DOUBLE_EQ(c.mu2, mu2);
  }
}

TEST(Sphereline, NullOutputsAndOverflowGiveNoIntersection)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const vec3d p1{-2, 0, 0}, p2{2, 0, 0}, centre{0, 0, 0};
  double mu = 99;
  // The line does cross this sphere; the missing pointer alone causes the -1, and the output that
  // was given is still zeroed.
  EXPECT_EQ(-1, sphereline(p1, p2, centre, 1, &mu, nullptr));
  EXPECT_EQ(0, mu);
  mu = 99;
  EXPECT_EQ(-1, sphereline(p1, p2, centre, 1, nullptr, &mu));
  EXPECT_EQ(0, mu);
  EXPECT_EQ(-1, sphereline(p1, p2, centre, 1, nullptr, nullptr));

  // A radius of 1e300 is finite, but its square is not, so it must be refused like an infinite
  // one.
  const struct
  {
    const char* what;
    vec3d p2;
    double radius;
  } cases[] = {
      {"NaN radius", p2, nan},
      {"infinite radius", p2, std::numeric_limits<double>::infinity()},
      {"radius 1e300", p2, 1e300},
      {"NaN end point", {nan, 0, 0}, 1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    double mu1 = 99;
    double mu2 = 99;
    EXPECT_EQ(-1, sphereline(p1, c.p2, centre, c.radius, &mu1, &mu2));
    EXPECT_EQ(0, mu1);
    EXPECT_EQ(0, mu2);
  }
}
