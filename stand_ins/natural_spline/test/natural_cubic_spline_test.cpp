#include "natural_spline/natural_cubic_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using natural_spline::CubicPiece;
using natural_spline::NaturalCubicSpline;

namespace
{
NaturalCubicSpline fitted(const std::vector<double>& t, const std::vector<double>& y)
{
  NaturalCubicSpline s;
  EXPECT_TRUE(s.fit(t, y));
  return s;
}
}  // namespace

TEST(NaturalCubicSpline, StraightLineIsReproducedExactlyWithLinearPieces)
{
  const NaturalCubicSpline s = fitted({0, 1, 2, 3}, {1, 3, 5, 7});  // y = 2t + 1
  ASSERT_EQ(3u, s.pieces().size());
  for (const CubicPiece& p : s.pieces())
  {
    EXPECT_NEAR(1.0, p.c0, 1e-12);
    EXPECT_NEAR(2.0, p.c1, 1e-12);
    EXPECT_NEAR(0.0, p.c2, 1e-12);
    EXPECT_NEAR(0.0, p.c3, 1e-12);
  }
  for (double t : {0.0, 0.25, 1.0, 1.7, 2.999, 3.0})
  {
    EXPECT_NEAR(2 * t + 1, s.value(t), 1e-12) << t;
    EXPECT_NEAR(2.0, s.derivative(t), 1e-12) << t;
    EXPECT_NEAR(0.0, s.secondDerivative(t), 1e-12) << t;
  }
}

// Knots (0,0), (1,1), (2,4) of y = t^2: M_1 = 3 from 4 M_1 = 6 (3 - 1), so
//   piece 0: 0.5 t + 0.5 t^3
//   piece 1: 1 + 2 (t-1) + 1.5 (t-1)^2 - 0.5 (t-1)^3 = 1 - 2.5 t + 3 t^2 - 0.5 t^3.
TEST(NaturalCubicSpline, ThreeKnotsOfAQuadraticGiveTheClosedFormPiecesInTheGlobalParameter)
{
  const NaturalCubicSpline s = fitted({0, 1, 2}, {0, 1, 4});
  ASSERT_EQ(2u, s.pieces().size());
  const CubicPiece& p0 = s.pieces()[0];
  const CubicPiece& p1 = s.pieces()[1];
  EXPECT_NEAR(0.0, p0.c0, 1e-12);
  EXPECT_NEAR(0.5, p0.c1, 1e-12);
  EXPECT_NEAR(0.0, p0.c2, 1e-12);
  EXPECT_NEAR(0.5, p0.c3, 1e-12);
  EXPECT_NEAR(1.0, p1.c0, 1e-12);
  EXPECT_NEAR(-2.5, p1.c1, 1e-12);
  EXPECT_NEAR(3.0, p1.c2, 1e-12);
  EXPECT_NEAR(-0.5, p1.c3, 1e-12);
  EXPECT_NEAR(0.5 * 0.5 + 0.5 * 0.125, s.value(0.5), 1e-12);
  EXPECT_NEAR(3.0, s.secondDerivative(1.0), 1e-12);
}

// Random knots with uneven spacing: value, slope and curvature agree from both
// sides of every interior knot, the spline meets every knot value, and the
// curvature is zero at both ends. The pieces are stored in the global
// parameter, so evaluation at t ~ 40 with values ~ 50 keeps about 1e-8 of
// absolute accuracy (the coefficients grow like |t|^3).
TEST(NaturalCubicSpline, IsTwiceContinuousThroughEveryKnotAndFlatInCurvatureAtTheEnds)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(0.3, 2.0), value(-50.0, 50.0);
  std::vector<double> t{-3.0}, y{value(rng)};
  for (int i = 1; i < 40; ++i)
  {
    t.push_back(t.back() + step(rng));
    y.push_back(value(rng));
  }
  const NaturalCubicSpline s = fitted(t, y);
  const auto& p = s.pieces();
  ASSERT_EQ(t.size() - 1, p.size());
  for (std::size_t i = 0; i < t.size(); ++i)
    EXPECT_NEAR(y[i], s.value(t[i]), 1e-7) << "knot " << i;
  for (std::size_t i = 1; i + 1 < t.size(); ++i)
  {
    EXPECT_NEAR(p[i - 1].value(t[i]), p[i].value(t[i]), 1e-7) << "knot " << i;
    EXPECT_NEAR(p[i - 1].derivative(t[i]), p[i].derivative(t[i]), 1e-7) << "knot " << i;
    EXPECT_NEAR(p[i - 1].secondDerivative(t[i]), p[i].secondDerivative(t[i]), 1e-7) << "knot " << i;
  }
  EXPECT_NEAR(0.0, s.secondDerivative(t.front()), 1e-9);
  EXPECT_NEAR(0.0, p.back().secondDerivative(t.back()), 1e-9);
}

TEST(NaturalCubicSpline, PicksPieceIByHalfOpenIntervalsAndTheEndPiecesOutside)
{
  const NaturalCubicSpline s = fitted({0, 1, 2, 3}, {0, 2, -1, 4});
  struct Case
  {
    double t;
    std::size_t piece;
  };
  for (const Case& c : {Case{-5.0, 0}, Case{0.0, 0}, Case{0.999, 0}, Case{1.0, 1}, Case{2.5, 2}, Case{3.0, 2},
                        Case{7.0, 2}, Case{NAN, 0}})
    EXPECT_EQ(c.piece, s.pieceIndex(c.t)) << c.t;
}

// Knots 0, 1, 2, ... take a shortcut to the piece; it must pick the same
// piece as the search that uneven knots use.
TEST(NaturalCubicSpline, UnitKnotsPickTheSamePiecesAsUnevenOnes)
{
  const NaturalCubicSpline unit = fitted({0, 1, 2, 3, 4}, {0, 2, -1, 4, 1});
  const NaturalCubicSpline shifted = fitted({0, 1, 2, 3, 4.000000001}, {0, 2, -1, 4, 1});
  for (double t :
       {-3.0, 0.0, 0.5, 0.9999999999999999, 1.0, 2.0, 2.5, 3.0, 3.5, 4.0, 9.0, double(INFINITY), -double(INFINITY)})
    EXPECT_EQ(shifted.pieceIndex(t), unit.pieceIndex(t)) << t;
}

// Extrapolation continues the end pieces' cubics, so value, slope and
// curvature outside the knots are those of the end polynomials.
TEST(NaturalCubicSpline, ExtrapolatesWithTheEndPieces)
{
  const NaturalCubicSpline s = fitted({0, 1, 2, 3}, {0, 2, -1, 4});
  const CubicPiece first = s.pieces().front();
  const CubicPiece last = s.pieces().back();
  for (double t : {-2.0, -0.1})
  {
    EXPECT_DOUBLE_EQ(first.value(t), s.value(t));
    EXPECT_DOUBLE_EQ(first.derivative(t), s.derivative(t));
    EXPECT_DOUBLE_EQ(first.secondDerivative(t), s.secondDerivative(t));
  }
  for (double t : {3.1, 5.0})
  {
    EXPECT_DOUBLE_EQ(last.value(t), s.value(t));
    EXPECT_DOUBLE_EQ(last.derivative(t), s.derivative(t));
    EXPECT_DOUBLE_EQ(last.secondDerivative(t), s.secondDerivative(t));
  }
  // The natural end condition holds only at the knot itself.
  EXPECT_NE(0.0, s.secondDerivative(4.0));
}

TEST(NaturalCubicSpline, TwoKnotsGiveTheChordAndOneKnotAConstant)
{
  const NaturalCubicSpline two = fitted({0, 1}, {3, 5});
  ASSERT_EQ(1u, two.pieces().size());
  EXPECT_DOUBLE_EQ(4.0, two.value(0.5));
  EXPECT_DOUBLE_EQ(2.0, two.derivative(0.5));
  EXPECT_DOUBLE_EQ(7.0, two.value(2.0));

  const NaturalCubicSpline one = fitted({4}, {-2});
  EXPECT_TRUE(one.pieces().empty());
  EXPECT_EQ(1u, one.size());
  EXPECT_EQ(-2.0, one.value(10.0));
  EXPECT_EQ(0.0, one.derivative(10.0));
  EXPECT_EQ(0.0, one.secondDerivative(10.0));
}

TEST(NaturalCubicSpline, RejectsBadKnotsAndKeepsWhatItHad)
{
  NaturalCubicSpline s;
  EXPECT_TRUE(std::isnan(s.value(0.5)));
  EXPECT_TRUE(std::isnan(s.derivative(0.5)));
  EXPECT_TRUE(std::isnan(s.secondDerivative(0.5)));
  ASSERT_TRUE(s.fit({0, 1}, {0, 1}));
  const std::vector<std::vector<double>> bad_t{{}, {0, 0}, {1, 0}, {0, NAN}, {0, INFINITY}, {0, 1, 2}};
  for (const auto& t : bad_t)
  {
    std::vector<double> y(t.size() == 3 ? 2 : t.size(), 1.0);
    EXPECT_FALSE(s.fit(t, y)) << t.size();
    EXPECT_DOUBLE_EQ(0.5, s.value(0.5));
  }
}

TEST(NaturalCubicSpline, NonFiniteValuesAreCarriedNotRejected)
{
  NaturalCubicSpline s;
  ASSERT_TRUE(s.fit({0, 1, 2}, {0, NAN, 1}));
  EXPECT_TRUE(std::isnan(s.value(0.5)));
}

// A cubic sampled at the knots, with its own slopes at the ends, satisfies
// every condition of the clamped spline: the fit gives it back.
TEST(ClampedCubicSpline, ReproducesACubicFromItsKnotsAndEndSlopes)
{
  const auto cubic = [](double t) { return 0.5 * t * t * t - 2.0 * t * t + t - 3.0; };
  const auto slope = [](double t) { return 1.5 * t * t - 4.0 * t + 1.0; };
  const std::vector<std::vector<double>> knot_sets{{0, 1, 2, 3, 4, 5}, {-1.0, 0.5, 0.7, 2.0}, {1.0, 3.0}};
  for (const std::vector<double>& t : knot_sets)
  {
    std::vector<double> y;
    for (double k : t)
      y.push_back(cubic(k));
    natural_spline::NaturalCubicSpline s;
    ASSERT_TRUE(s.fitClamped(t, y, slope(t.front()), slope(t.back())));
    for (double u = t.front(); u <= t.back(); u += 0.125)
    {
      EXPECT_NEAR(cubic(u), s(u), 1e-11) << u;
      EXPECT_NEAR(slope(u), s.derivative(u), 1e-10) << u;
    }
  }
  natural_spline::NaturalCubicSpline s;
  EXPECT_FALSE(s.fitClamped({0.0}, {1.0}, 0.0, 0.0));
  EXPECT_FALSE(s.fitClamped({0.0, 1.0}, {1.0, 2.0}, NAN, 0.0));
  EXPECT_FALSE(s.fitClamped({0.0, 0.0, 1.0}, {1.0, 2.0, 3.0}, 0.0, 0.0));
  EXPECT_TRUE(s.empty());
}
