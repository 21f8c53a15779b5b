// The heading rules: their ranges, their ends, how many turns each removes,
// and what they do with values that are not finite.
#include <planner_core/angles.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Case
{
  double in;
  double out;
};

TEST(HeadingWrap, ByWholeTurnsKeepsBothEndsAndRemovesAnyNumberOfTurns)
{
  const Case cases[] = {
      {0.3, 0.3},
      {M_PI, M_PI},
      {-M_PI, -M_PI},
      {3.2, 3.2 - 2 * M_PI},
      {-6.2, 2 * M_PI - 6.2},
      {3.0 + 4 * M_PI, 3.0},
      {-3.0 - 6 * M_PI, -3.0},
      {0.1 + 200 * M_PI, 0.1},  // past the 64 turns removed in one step
  };
  for (const Case& c : cases)
  {
    EXPECT_NEAR(HeadingWrap::byWholeTurns(c.in), c.out, 1e-9) << c.in;
  }
  EXPECT_EQ(HeadingWrap::byWholeTurns(0.1234567), 0.1234567);  // to the bit
  const double huge = HeadingWrap::byWholeTurns(1e300);
  EXPECT_GE(huge, -M_PI);
  EXPECT_LE(huge, M_PI);
  EXPECT_TRUE(std::isnan(HeadingWrap::byWholeTurns(kNaN)));
  EXPECT_EQ(HeadingWrap::byWholeTurns(kInf), kInf);
}

TEST(HeadingWrap, OnceRemovesOneTurnEachWayAtMost)
{
  const Case cases[] = {
      {0.3, 0.3},
      {M_PI, M_PI},
      {-M_PI, -M_PI},  // stays negative: the curvature sign rule relies on it
      {2 * M_PI - 0.1, -0.1},
      {-2 * M_PI + 0.1, 0.1},
      {3.5 + 2 * M_PI, 3.5},  // one turn off, still above pi
  };
  for (const Case& c : cases)
  {
    EXPECT_NEAR(HeadingWrap::once(c.in), c.out, 1e-12) << c.in;
  }
}

TEST(HeadingWrap, HalfOpenMapsIntoMinusPiToPiWithPiToTheLowerEnd)
{
  const Case cases[] = {
      {0.0, 0.0},
      {1.0, 1.0},
      {-M_PI / 2.0, -M_PI / 2.0},
      {3.0 * M_PI / 2.0, -M_PI / 2.0},
      {7.0 * M_PI / 2.0, -M_PI / 2.0},
      {-3.0 * M_PI / 2.0, M_PI / 2.0},
      {M_PI, -M_PI},  // the upper end maps to the lower one
      {-M_PI, -M_PI},
      {2.0 * M_PI, 0.0},
      {-2.0 * M_PI, 0.0},
      {100.0, 100.0 - 16.0 * 2.0 * M_PI},
      {-100.0, -100.0 + 16.0 * 2.0 * M_PI},
  };
  for (const Case& c : cases)
  {
    for (double out : {HeadingWrap::halfOpen(c.in), HeadingWrap::halfOpenByFormula(c.in)})
    {
      EXPECT_NEAR(out, c.out, 1e-12) << c.in;
      EXPECT_GE(out, -M_PI) << c.in;
      EXPECT_LT(out, M_PI) << c.in;
    }
  }
  // Odd multiples of pi and their neighbours, where a remainder just below 0
  // could round up to a whole turn.
  for (int k = -41; k <= 41; k += 2)
  {
    for (double a : {k * M_PI, std::nextafter(k * M_PI, 0.0), std::nextafter(k * M_PI, 1e9 * k)})
    {
      for (double out : {HeadingWrap::halfOpen(a), HeadingWrap::halfOpenByFormula(a)})
      {
        EXPECT_GE(out, -M_PI) << a;
        EXPECT_LT(out, M_PI) << a;
      }
    }
  }
  EXPECT_EQ(HeadingWrap::halfOpen(0.1234567), 0.1234567);  // to the bit
  for (double bad : {kNaN, kInf, -kInf})
  {
    EXPECT_TRUE(std::isnan(HeadingWrap::halfOpen(bad)));
    EXPECT_TRUE(std::isnan(HeadingWrap::halfOpenByFormula(bad)));
  }
}

TEST(HeadingWrap, TowardsMovesTheReferenceByOneTurnAtMost)
{
  struct Towards
  {
    double reference;
    double current;
    double expected;
  };
  const Towards cases[] = {
      {-3.1, 3.1, -3.1 + 2.0 * M_PI}, {3.1, -3.1, 3.1 - 2.0 * M_PI},  {0.5, 0.2, 0.5},
      {M_PI, -M_PI, -M_PI},           {-2.0, 6.0, -2.0 + 2.0 * M_PI},  // at most one turn
  };
  for (const Towards& c : cases)
  {
    EXPECT_DOUBLE_EQ(HeadingWrap::towards(c.reference, c.current), c.expected)
        << c.reference << " around " << c.current;
  }
}
}  // namespace
