// The four-sphere solver: failure codes, the collinear and three-sphere
// results, and every way of choosing the best point with the fourth anchor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "trilateration/trilateration.h"

namespace
{
// No row expects -99 as a computed coordinate, so an output that still holds it was not written.
const vec3d kUnset{-99, -99, -99};

// Anchors at (0,0,0), (10,0,0), (0,10,0); a tag at (3,4,-2).
const vec3d kA{0, 0, 0};
const vec3d kB{10, 0, 0};
const vec3d kC{0, 10, 0};
// The squared distances to the tag are 9+16+4 = 29, 49+16+4 = 69 and 9+36+4 = 49. All three
// anchors lie in the plane z = 0, so the mirror point (3,4,2) fits these ranges equally well.
const double kRa = std::sqrt(29.0);
const double kRb = std::sqrt(69.0);
const double kRc = 7;

// Anchors at (0,0,0), (9,0,0), (0,8,0) with whole ranges 13, 14, 13: the
// candidates (3,4,12) and (3,4,-12) and every later step are exact.
const vec3d kE1{0, 0, 0};
// For (3,4,12) the squares are 9+16+144 = 169, 36+16+144 = 196 and 9+16+144 = 169, which are 13,
// 14 and 13 squared.
const vec3d kE2{9, 0, 0};
const vec3d kE3{0, 8, 0};

// The inputs stand in the argument order of trilateration, followed by what the call must return
// and write.
struct Case
{
  const char* what;
  vec3d p1;
  double r1;
  vec3d p2;
  double r2;
  vec3d p3;
  double r3;
  vec3d p4;
  double r4;
  // Also the distance at which two anchors count as coincident, with equality included. The rows
  // testing that use 0.5, which a double holds exactly.
  double tol;
  // In this table 4 means the fourth anchor was used and 3 that three spheres gave the answer; -1
  // stands for coincident anchors, -2 for collinear anchors whose ranges meet nowhere on their
  // line, and -3 for spheres that miss. The -2 row has a tag at (5,3,0), three units off the axis:
  // 25+9 = 34 and 225+9 = 234.
  int result;
  vec3d cand1;  // kUnset: not written
  vec3d cand2;
  // Stays kUnset in the rows that return 3, because best is written only when the fourth anchor
  // takes part.
  vec3d best;
  // 0 demands equality, which the whole-number rows can meet.
  double accuracy;  // of the expected coordinates
};

// A NaN in actual fails here at any accuracy, because its difference compares false with every
// bound.
void expect_vec(const vec3d& expected, const vec3d& actual, double accuracy)
{
  EXPECT_NEAR(expected.x, actual.x, accuracy);
  EXPECT_NEAR(expected.y, actual.y, accuracy);
  EXPECT_NEAR(expected.z, actual.z, accuracy);
}

// In the rows with result 4, cand1 is the candidate nearer the fourth anchor, or the upper one
// when both are equally near. Case B: a radius of 18 about (3,4,0) crosses the candidates' line at
// z = -18 and 18, and best is halfway from -12 to -18, at -15. Case D at mu 0.25: the sphere
// touches the line at z = 12 - 0.25 * 24 = 6, and best is halfway back to cand1, at 9. Case A: the
// nearer crossing is z = -3.151, halfway from -2 is -2.5755.
const Case kCases[] = {
    {"three-anchor use (p4 = p1)", kA, kRa, kB, kRb, kC, kRc, kA, kRa, 0.001, 3, {3, 4, 2}, {3, 4, -2}, kUnset, 1e-9},
    {"fourth anchor in the plane: case E, the midpoint",
     kA,
     kRa,
     kB,
     kRb,
     kC,
     kRc,
     {10, 10, 0},
     std::sqrt(89.0),
     0.001,
     4,
     {3, 4, 2},
     {3, 4, -2},
     {3, 4, 0},
     1e-6},
    {"fourth anchor above: case C",
     kA,
     kRa,
     kB,
     kRb,
     kC,
     kRc,
     {0, 0, 5},
     std::sqrt(74.0) - 0.5,
     0.001,
     4,
     {3, 4, 2},
     {3, 4, -2},
     {3, 4, -1.0633},
     1e-4},
    // The quoted crossings -0.2877 and -1.2123 follow from sqrt(34) - 0.5.
    {"fourth anchor below: candidates swapped, case A",
     kA,
     kRa,
     kB,
     kRb,
     kC,
     kRc,
     {0, 0, -5},
     std::sqrt(34.0) - 0.5,
     0.001,
     4,
     {3, 4, -2},
     {3, 4, 2},
     {3, 4, -2.5755},
     1e-4},
    {"no radius reaches the line: best = cand1",
     kA,
     kRa,
     kB,
     kRb,
     kC,
     kRc,
     {0, 0, 50},
     1,
     0.001,
     4,
     {3, 4, 2},
     {3, 4, -2},
     {3, 4, 2},
     1e-9},
    {"spheres miss", kA, 1, kB, 1, kC, 1, kA, 1, 0.001, -3, kUnset, kUnset, kUnset, 0},
    {"p3 on p1", kA, 1, kB, 1, kA, 1, kA, 1, 0.001, -1, kUnset, kUnset, kUnset, 0},
    {"p3 on p2", kA, 1, kB, 1, kB, 1, kA, 1, 0.001, -1, kUnset, kUnset, kUnset, 0},
    {"p2 on p1", kA, 1, kA, 1, kC, 1, kA, 1, 0.001, -1, kUnset, kUnset, kUnset, 0},
    {"p3 exactly tol from p1 counts as coincident",
     kA,
     1,
     kB,
     1,
     {0.5, 0, 0},
     1,
     kA,
     1,
     0.5,
     -1,
     kUnset,
     kUnset,
     kUnset,
     0},
    {"collinear, the point at +r1", kA, 5, kB, 5, {20, 0, 0}, 15, kA, 5, 0.001, 3, {5, 0, 0}, {5, 0, 0}, kUnset, 1e-12},
    {"collinear, the point at -r1",
     kA,
     5,
     kB,
     15,
     {20, 0, 0},
     25,
     kA,
     5,
     0.001,
     3,
     {-5, 0, 0},
     {-5, 0, 0},
     kUnset,
     1e-12},
    {"collinear, tag off the axis",
     kA,
     std::sqrt(34.0),
     kB,
     std::sqrt(34.0),
     {20, 0, 0},
     std::sqrt(234.0),
     kA,
     std::sqrt(34.0),
     0.001,
     -2,
     kUnset,
     kUnset,
     kUnset,
     0},
    {"collinear anchors ignore the fourth",
     kA,
     5,
     kB,
     5,
     {20, 0, 0},
     15,
     {3, 3, 3},
     1,
     0.001,
     3,
     {5, 0, 0},
     {5, 0, 0},
     kUnset,
     1e-12},
    {"p4 exactly tol from p1: three spheres only",
     kE1,
     13,
     kE2,
     14,
     kE3,
     13,
     {0.5, 0, 0},
     1,
     0.5,
     3,
     {3, 4, 12},
     {3, 4, -12},
     kUnset,
     0},
    {"case B: both candidates inside the fourth sphere",
     kE1,
     13,
     kE2,
     14,
     kE3,
     13,
     {3, 4, 0},
     18,
     0.001,
     4,
     {3, 4, 12},
     {3, 4, -12},
     {3, 4, -15},
     0},
    {"crossings on both segment ends fall through to E",
     kE1,
     13,
     kE2,
     14,
     kE3,
     13,
     {3, 4, 0},
     12,
     0.001,
     4,
     {3, 4, 12},
     {3, 4, -12},
     {3, 4, 0},
     0},
    {"case D, tangent at mu 0.25",
     kE1,
     13,
     kE2,
     14,
     kE3,
     13,
     {8, 4, 6},
     5,
     0.001,
     4,
     {3, 4, 12},
     {3, 4, -12},
     {3, 4, 9},
     0},
    {"case D, tangent at mu 0.375",
     kE1,
     13,
     kE2,
     14,
     kE3,
     13,
     {8, 4, 3},
     5,
     0.001,
     4,
     {3, 4, 12},
     {3, 4, -12},
     {3, 4, 4.5},
     0},
    {"case D, tangent behind cand1",
     kE1,
     13,
     kE2,
     14,
     kE3,
     13,
     {8, 4, 18},
     5,
     0.001,
     4,
     {3, 4, 12},
     {3, 4, -12},
     {3, 4, 15},
     0},
    {"fourth radius grown by 0.1 until it reaches the line",
     kE1,
     13,
     kE2,
     14,
     kE3,
     13,
     {8, 4, 6},
     4.7,
     0.001,
     4,
     {3, 4, 12},
     {3, 4, -12},
     {3, 4, 6},
     1e-6},
};
}  // namespace

TEST(Trilateration, CasesTable)
{
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // Reset for every row, so that a value left from the row before cannot pass for a written one.
    vec3d cand1 = kUnset;
    vec3d cand2 = kUnset;
    vec3d best = kUnset;
    // A wrong code ends the whole test, rows below included, since the outputs mean nothing then.
    ASSERT_EQ(c.result, trilateration(&cand1, &cand2, &best, c.p1, c.r1, c.p2, c.r2, c.p3, c.r3, c.p4, c.r4, c.tol));
    expect_vec(c.cand1, cand1, c.accuracy);
    expect_vec(c.cand2, cand2, c.accuracy);
    expect_vec(c.best, best, c.accuracy);
  }
}

TEST(Trilateration, NullCandidatesAreSkipped)
{
  vec3d cand1 = kUnset;
  vec3d best = kUnset;
  // Three-anchor use: only cand1 is asked for.
  ASSERT_EQ(3, trilateration(&cand1, nullptr, &best, kE1, 13, kE2, 14, kE3, 13, kE1, 13, 0.001));
  // The fourth anchor equals the first here, so best must keep its marker although a pointer was
  // given.
  expect_vec({3, 4, 12}, cand1, 0);
  expect_vec(kUnset, best, 0);

  // A usable fourth anchor with outputs left out: no crash, the rest written.
  vec3d cand2 = kUnset;
  ASSERT_EQ(4, trilateration(nullptr, &cand2, nullptr, kE1, 13, kE2, 14, kE3, 13, {3, 4, 0}, 18, 0.001));
  expect_vec({3, 4, -12}, cand2, 0);
  best = kUnset;
  // Each output is asked for on its own in turn, so a null check missing for one pointer cannot
  // hide behind another.
  ASSERT_EQ(4, trilateration(nullptr, nullptr, &best, kE1, 13, kE2, 14, kE3, 13, {3, 4, 0}, 18, 0.001));
  expect_vec({3, 4, -15}, best, 0);
}

TEST(Trilateration, TouchingSpheresWithinTolerance)
{
  // r1^2 - x^2 - y^2 slightly below zero (within tol): one point, z = 0.
  vec3d cand1 = kUnset;
  vec3d cand2 = kUnset;
  // (5,5,0) is sqrt(50) from each of the three anchors. Shortening the radius by 1e-5 puts r^2 -
  // 50 at about -1.4e-4, inside the tolerance of 0.001.
  const double r = std::sqrt(50.0) - 1e-5;
  ASSERT_EQ(3, trilateration(&cand1, &cand2, nullptr, kA, r, kB, r, kC, r, kA, r, 0.001));
  expect_vec({5, 5, 0}, cand1, 1e-4);
  // Exactly zero is required: the slightly negative square must be taken as 0, since its root
  // would be NaN.
  EXPECT_EQ(0, cand1.z);
  EXPECT_EQ(0, cand2.z);
  // Further below: the spheres miss.
  const double short_r = std::sqrt(50.0) - 0.01;
  // With 0.01 less, r^2 - 50 is about -0.14, far beyond the tolerance.
  EXPECT_EQ(-3, trilateration(&cand1, &cand2, nullptr, kA, short_r, kB, short_r, kC, short_r, kA, short_r, 0.001));
}

// One room (four anchors, a tag) scaled by many powers of ten: exact where
// the squares of squared lengths are normal doubles, refused (-4, nothing
// written) where they over- or underflow; before, the far scales answered 4
// with the mirror-image candidate.
TEST(Trilateration, AbsurdScalesAreRefusedNotMirrored)
{
  // The fourth anchor lies off the plane of the other three, so its range tells the tag from its
  // mirror image and a wrong choice shows in best.
  const vec3d anchors[4] = {{0, 0, 0}, {4, 0, 0.5}, {0, 5, 0.2}, {4, 5, 2.5}};
  const vec3d tag{1.5, 2, -1.2};
  struct Case
  {
    double scale;
    int result;
  };
  // Fourth powers of length set the limits. At 1e80 they reach about 1e320, above the largest
  // double (1.8e308), and at 1e-80 about 1e-320, below the smallest normal one (2.2e-308). At 1e60
  // they are near 1e240 and still fit.
  const Case cases[] = {{1e-300, -4}, {1e-160, -4}, {1e-100, -4}, {1e-80, -4}, {1e-9, 4},   {1, 4},
                        {1e12, 4},    {1e60, 4},    {1e80, -4},   {1e150, -4}, {1e160, -4}, {1e300, -4}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.scale);
    vec3d p[4];
    double r[4];
    for (int k = 0; k < 4; ++k)
    {
      p[k] = {anchors[k].x * c.scale, anchors[k].y * c.scale, anchors[k].z * c.scale};
      // The range is measured at scale 1 and multiplied afterwards; squaring coordinates of 1e300
      // would overflow in the test itself.
      r[k] = vnorm(vdiff(anchors[k], tag)) * c.scale;
    }
    vec3d cand1 = kUnset, cand2 = kUnset, best = kUnset;
    // The tolerance is a length as well, so it scales with the room; a fixed 1e-3 would swallow
    // the small rooms whole.
    const int result =
        trilateration(&cand1, &cand2, &best, p[0], r[0], p[1], r[1], p[2], r[2], p[3], r[3], 1e-3 * c.scale);
    EXPECT_EQ(c.result, result);
    if (result == 4)
    {
      // Dividing by the scale lets one bound of 1e-12 serve all the solvable sizes.
      expect_vec(tag, {best.x / c.scale, best.y / c.scale, best.z / c.scale}, 1e-12);
      continue;
    }
    expect_vec(kUnset, cand1, 0);
    expect_vec(kUnset, cand2, 0);
    expect_vec(kUnset, best, 0);
  }
}

TEST(Trilateration, InputThatIsNotFiniteOrOverflowsIsRefusedWithNothingWritten)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Holds just the arguments that vary; the remaining anchors and ranges are fixed in the call
  // below.
  struct Hostile
  {
    const char* what;
    vec3d p4;
    double r1, r4, tol;
    vec3d p2;
  };
  // Otherwise the usable four-sphere case of kE1..kE3 (result 4).
  const vec3d p4{3, 4, 0};
  // NaN compares false with everything, so a plain test such as tol <= 0 would let it through,
  // while 1e300 is finite but overflows once squared. The rows cover both kinds for ranges and
  // anchors.
  const Hostile cases[] = {
      {"NaN range", p4, nan, 18, 0.001, kE2},
      {"infinite range", p4, inf, 18, 0.001, kE2},
      {"NaN fourth range", p4, 13, nan, 0.001, kE2},
      {"ranges of 1e300", p4, 1e300, 18, 0.001, kE2},
      {"NaN tolerance", p4, 13, 18, nan, kE2},
      {"zero tolerance", p4, 13, 18, 0, kE2},
      {"negative tolerance", p4, 13, 18, -0.001, kE2},
      {"NaN anchor coordinate", {nan, 4, 0}, 13, 18, 0.001, kE2},
      {"infinite anchor coordinate", p4, 13, 18, 0.001, {inf, 0, 0}},
      {"anchors 1e300 apart", p4, 13, 18, 0.001, {1e300, 0, 0}},
  };
  for (const Hostile& c : cases)
  {
    SCOPED_TRACE(c.what);
    vec3d cand1 = kUnset;
    vec3d cand2 = kUnset;
    vec3d best = kUnset;
    // The exact code is left open on purpose of the check below: any negative result will do,
    // provided the three outputs keep their markers.
    const int result = trilateration(&cand1, &cand2, &best, kE1, c.r1, c.p2, 14, kE3, 13, c.p4, c.r4, c.tol);
    // Refused, or at worst a failure code: never a position that is not a number.
    EXPECT_LT(result, 0);
    expect_vec(kUnset, cand1, 0);
    expect_vec(kUnset, cand2, 0);
    expect_vec(kUnset, best, 0);
  }
  // The same call with sound input still solves (the table above differs from it only in one value).
  vec3d best = kUnset;
  EXPECT_EQ(4, trilateration(nullptr, nullptr, &best, kE1, 13, kE2, 14, kE3, 13, p4, 18, 0.001));
  // Halfway between the lower candidate at -12 and the crossing at -18.
  expect_vec({3, 4, -15}, best, 0);
}
