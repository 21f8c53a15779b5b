// The robust solver: range inflation, the four anchor orders and the choice
// of the pass with the lowest geometry rate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "trilateration/trilateration.h"

namespace
{
const vec3d kUnset{-99, -99, -99};

struct Outputs
{
  vec3d cand1 = kUnset;
  vec3d cand2 = kUnset;
  vec3d best = kUnset;
  int retries = -99;
  double fit_error = -99;
  double gdop = -99;
  int pass_no = -99;
};

int locate(Outputs& o, const vec3d (&p)[4], const double (&r)[4])
{
  return robust_3dlocate(&o.cand1, &o.cand2, &o.best, &o.retries, &o.fit_error, &o.gdop, p[0], r[0], p[1], r[1], p[2],
                         r[2], p[3], r[3], &o.pass_no);
}

// What one pass with the anchors in rotated order k (0..3) yields.
struct Pass
{
  int result;
  vec3d best;
  double rate;
};

Pass solve_rotated(const vec3d (&p)[4], const double (&r)[4], int k)
{
  const int a = k % 4, b = (k + 1) % 4, c = (k + 2) % 4, d = (k + 3) % 4;
  vec3d cand1{}, cand2{}, best{};
  const int result = trilateration(&cand1, &cand2, &best, p[a], r[a], p[b], r[b], p[c], r[c], p[d], r[d], 0.001);
  const double rate = result == 4 ? gdoprate(best, p[a], p[b], p[c]) : std::nan("");
  return {result, best, rate};
}

void expect_same(const vec3d& expected, const vec3d& actual)
{
  EXPECT_EQ(expected.x, actual.x);
  EXPECT_EQ(expected.y, actual.y);
  EXPECT_EQ(expected.z, actual.z);
}
}  // namespace

struct InflationCase
{
  const char* what;
  double range;
  int result;
  int retries;
  double height;  // |z| of the candidates
};

TEST(Robust3dlocate, RangesInflateUntilTheSpheresMeet)
{
  // Three anchors 2 m apart (fourth = first); the spheres meet once the
  // ranges reach sqrt(2) - a little.
  const vec3d p[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}};
  const InflationCase cases[] = {
      {"consistent ranges", 1.5, 3, 0, 0.5},
      {"eight steps of 0.1", 0.7, 3, 8, 0.5},
      {"ten steps just enough", 0.42, 3, 10, std::sqrt(1.42 * 1.42 - 2)},
      {"ten steps are not enough", 0.3, -1, 0, 0},
  };
  for (const InflationCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    const double r[4] = {c.range, c.range, c.range, c.range};
    Outputs o;
    ASSERT_EQ(c.result, locate(o, p, r));
    EXPECT_EQ(-99, o.pass_no);  // no four-sphere pass
    expect_same(kUnset, o.best);
    if (c.result < 0)
    {
      EXPECT_EQ(1.0, o.gdop);
      EXPECT_EQ(-99, o.retries);
      expect_same(kUnset, o.cand1);
      continue;
    }
    EXPECT_EQ(c.retries, o.retries);
    EXPECT_NEAR(1, o.cand1.x, 1e-9);
    EXPECT_NEAR(1, o.cand1.y, 1e-9);
    EXPECT_NEAR(c.height, o.cand1.z, 1e-9);
    EXPECT_NEAR(-c.height, o.cand2.z, 1e-9);
  }
}

TEST(Robust3dlocate, CoincidentAnchorsFailWithoutRetryOrRotation)
{
  // p1 and p2 within 1 mm: every pass repeats the same failing order.
  const vec3d p[4] = {{0, 0, 0}, {0.0005, 0, 0}, {0, 2, 0}, {2, 2, 1}};
  const double r[4] = {1.5, 1.5, 1.5, 1.5};
  Outputs o;
  EXPECT_EQ(-1, locate(o, p, r));
  EXPECT_EQ(1.0, o.gdop);
  EXPECT_EQ(-99, o.pass_no);
  EXPECT_EQ(-99, o.retries);
  expect_same(kUnset, o.best);
}

TEST(Robust3dlocate, KeepsTheLowestRateAndCountsEveryFourSpherePass)
{
  // Four anchors under a sloping ceiling, ranges off by up to 7.5 cm; the
  // first order has the lowest rate, the last pass does not improve on it.
  const vec3d p[4] = {{0, 0, 3}, {10, 0, 3}, {10, 10, 2.5}, {0, 10, 2.9}};
  const vec3d tag{7, 2, 0.5};
  double r[4];
  for (int k = 0; k < 4; ++k)
    r[k] = vnorm(vdiff(p[k], tag)) + 0.05 * (k - 1.5);
  Pass pass[4];
  for (int k = 0; k < 4; ++k)
  {
    pass[k] = solve_rotated(p, r, k);
    ASSERT_EQ(4, pass[k].result);
  }
  ASSERT_LT(pass[0].rate, pass[1].rate);
  ASSERT_LT(pass[0].rate, pass[2].rate);
  ASSERT_LT(pass[0].rate, pass[3].rate);

  Outputs o;
  ASSERT_EQ(4, locate(o, p, r));
  expect_same(pass[0].best, o.best);
  EXPECT_EQ(pass[0].rate, o.gdop);
  EXPECT_EQ(4, o.pass_no);
  EXPECT_EQ(0, o.retries);
  // Residual over the kept order's own anchors and the measured ranges.
  double sum = 0;
  for (int k = 0; k < 4; ++k)
    sum += std::pow(vnorm(vdiff(o.best, p[k])) - r[k], 2);
  EXPECT_NEAR(std::sqrt(sum), o.fit_error, 1e-12);
  EXPECT_GT(o.fit_error, 0.01);
}

TEST(Robust3dlocate, EqualRateGoesToTheLaterPass)
{
  // Turning this layout by 180 degrees about the z axis maps A->C and B->D,
  // ranges included, so orders 2 and 4 (and 1 and 3) rate exactly alike but
  // give mirrored positions.
  const vec3d p[4] = {{-1, -2, 0}, {2, -1, 1}, {1, 2, 0}, {-2, 1, 1}};
  const double r[4] = {3, 3.2, 3, 3.2};
  const Pass second = solve_rotated(p, r, 1);
  const Pass fourth = solve_rotated(p, r, 3);
  ASSERT_EQ(second.rate, fourth.rate);
  ASSERT_LT(second.rate, solve_rotated(p, r, 0).rate);
  ASSERT_NE(second.best.x, fourth.best.x);

  Outputs o;
  ASSERT_EQ(4, locate(o, p, r));
  expect_same(fourth.best, o.best);
  EXPECT_EQ(fourth.rate, o.gdop);
  EXPECT_EQ(4, o.pass_no);
}

TEST(Robust3dlocate, FailureAfterASuccessKeepsTheResult)
{
  // B, C, D on one line with the tag off it: the first order succeeds, the
  // second (B, C, D | A) fails in every retry, and so do the repeats of it.
  const vec3d p[4] = {{0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const vec3d tag{0.5, 0.5, -1};
  double r[4];
  for (int k = 0; k < 4; ++k)
    r[k] = vnorm(vdiff(p[k], tag));
  const Pass first = solve_rotated(p, r, 0);
  ASSERT_EQ(4, first.result);
  ASSERT_EQ(-2, solve_rotated(p, r, 1).result);

  Outputs o;
  ASSERT_EQ(4, locate(o, p, r));
  EXPECT_EQ(1, o.pass_no);
  expect_same(first.best, o.best);
  EXPECT_EQ(first.rate, o.gdop);
}

TEST(Robust3dlocate, InputThatIsNotFiniteOrOverflowsFailsWithOnlyGdopWritten)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const vec3d p[4] = {{0, 0, 0}, {9, 0, 0}, {0, 8, 0}, {3, 4, 0}};
  const struct
  {
    const char* what;
    double r[4];
    vec3d p4;
  } cases[] = {
      {"NaN range", {nan, 14, 13, 18}, p[3]},
      {"infinite range", {13, inf, 13, 18}, p[3]},
      {"NaN fourth range", {13, 14, 13, nan}, p[3]},
      {"ranges of 1e300", {1e300, 1e300, 1e300, 1e300}, p[3]},
      {"NaN fourth anchor", {13, 14, 13, 18}, {nan, 4, 0}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const vec3d anchors[4] = {p[0], p[1], p[2], c.p4};
    Outputs o;
    EXPECT_EQ(-1, locate(o, anchors, c.r));
    EXPECT_EQ(1.0, o.gdop);
    expect_same(kUnset, o.cand1);
    expect_same(kUnset, o.cand2);
    expect_same(kUnset, o.best);
    EXPECT_EQ(-99, o.retries);
    EXPECT_EQ(-99, o.fit_error);
    EXPECT_EQ(-99, o.pass_no);
  }
  // The sound ranges of the same anchors solve.
  Outputs o;
  const double r[4] = {13, 14, 13, 18};
  EXPECT_EQ(4, locate(o, p, r));
}

TEST(Robust3dlocate, NullOutputIsRefusedBeforeAnythingIsWritten)
{
  const vec3d p[4] = {{0, 0, 0}, {9, 0, 0}, {0, 8, 0}, {3, 4, 0}};
  const double r[4] = {13, 14, 13, 18};
  for (int missing = 0; missing < 7; ++missing)
  {
    SCOPED_TRACE(missing);
    Outputs o;
    const int result = robust_3dlocate(missing == 0 ? nullptr : &o.cand1, missing == 1 ? nullptr : &o.cand2,
                                       missing == 2 ? nullptr : &o.best, missing == 3 ? nullptr : &o.retries,
                                       missing == 4 ? nullptr : &o.fit_error, missing == 5 ? nullptr : &o.gdop, p[0],
                                       r[0], p[1], r[1], p[2], r[2], p[3], r[3], missing == 6 ? nullptr : &o.pass_no);
    EXPECT_EQ(-1, result);
    expect_same(kUnset, o.cand1);
    expect_same(kUnset, o.best);
    EXPECT_EQ(-99, o.gdop);
    EXPECT_EQ(-99, o.retries);
    EXPECT_EQ(-99, o.pass_no);
  }
}
