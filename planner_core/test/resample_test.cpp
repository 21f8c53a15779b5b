// Uniform arc-length resampling: unevenly spaced points of a straight and of
// a circle come out evenly spaced on the same curve, ends kept; unusable
// input is refused.
#include <planner_core/resample.h>

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace
{
geometry_msgs::Point point(double x, double y)
{
  geometry_msgs::Point p;
  p.x = x;
  p.y = y;
  return p;
}

std::vector<double> spacings(const std::vector<geometry_msgs::Point>& p)
{
  std::vector<double> d;
  for (std::size_t i = 1; i < p.size(); ++i)
    d.push_back(std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y));
  return d;
}

TEST(Resample, UnevenStraightBecomesEven)
{
  // Dense at the start, sparse at the end: 0, 0.1, 0.2, 0.5, 1, 2, 4 m.
  std::vector<geometry_msgs::Point> in;
  for (double x : {0.0, 0.1, 0.2, 0.5, 1.0, 2.0, 4.0})
    in.push_back(point(x, 2.0 * x));
  std::vector<geometry_msgs::Point> out;
  ASSERT_TRUE(PathPlanner::resampleByArcLength(in, 0.25, &out));
  const double length = 4.0 * std::sqrt(5.0);
  ASSERT_EQ(out.size(), static_cast<std::size_t>(std::lround(length / 0.25)) + 1);
  EXPECT_EQ(out.front().x, 0.0);
  EXPECT_EQ(out.back().x, 4.0);
  for (const geometry_msgs::Point& p : out)
    EXPECT_NEAR(p.y, 2.0 * p.x, 1e-9);
  // A natural spline through uneven knots of a line is no line in its
  // parameter but stays on it; the lengths between cuts are equal.
  for (double d : spacings(out))
    EXPECT_NEAR(d, length / (out.size() - 1), 1e-3);
}

TEST(Resample, CircleOfUnevenPointsStaysOnItsCircle)
{
  std::vector<geometry_msgs::Point> in;
  for (int i = 0; i <= 40; ++i)
  {
    const double a = 2.0 * M_PI * std::pow(i / 40.0, 1.5);  // crowded near the start
    in.push_back(point(std::cos(a), std::sin(a)));
  }
  std::vector<geometry_msgs::Point> out;
  ASSERT_TRUE(PathPlanner::resampleByArcLength(in, 0.1, &out));
  EXPECT_EQ(out.size(), 64u);  // 2 pi / 0.1 = 62.8 -> 63 pieces
  const std::vector<double> d = spacings(out);
  for (std::size_t i = 2; i + 2 < d.size(); ++i)  // the natural ends bend a little
    EXPECT_NEAR(d[i], 2.0 * M_PI / 63, 2e-3) << i;
  for (std::size_t i = 2; i + 2 < out.size(); ++i)
    EXPECT_NEAR(std::hypot(out[i].x, out[i].y), 1.0, 2e-3) << i;
}

TEST(Resample, RefusesUnusableInput)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<geometry_msgs::Point> line{point(0, 0), point(1, 0)};
  const struct
  {
    std::vector<geometry_msgs::Point> points;
    double spacing;
  } bad[] = {{line, 0.0},
             {line, -1.0},
             {line, nan},
             {{point(0, 0)}, 0.1},
             {{point(0, 0), point(nan, 1)}, 0.1},
             {{point(1, 1), point(1, 1)}, 0.1}};
  for (const auto& b : bad)
  {
    std::vector<geometry_msgs::Point> out{point(5, 5)};
    EXPECT_FALSE(PathPlanner::resampleByArcLength(b.points, b.spacing, &out));
    EXPECT_TRUE(out.empty());
  }
  std::vector<geometry_msgs::Point> out;
  ASSERT_TRUE(PathPlanner::resampleByArcLength(line, 5.0, &out));  // longer spacing than the track
  EXPECT_EQ(out.size(), 2u);
}
}  // namespace
