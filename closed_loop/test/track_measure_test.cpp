// Distances and the share driven, against geometry worked out by hand.
#include <closed_loop/track_measure.h>

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using closed_loop::Point;
using closed_loop::TrackMeasure;

TEST(TrackMeasure, DistanceAndArcOnAStraightTrack)
{
  const TrackMeasure m({{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}});
  EXPECT_NEAR(m.length(), 3.0, 1e-12);
  EXPECT_FALSE(m.closed());
  struct Case
  {
    double x, y, distance, arc;
  } cases[] = {{1.5, 0.0, 0.0, 1.5},
               {1.5, 0.4, 0.4, 1.5},
               {2.25, -0.3, 0.3, 2.25},
               {-1.0, 0.0, 1.0, 0.0},
               {4.0, 1.0, std::sqrt(2.0), 3.0}};
  for (const Case& c : cases)
  {
    const TrackMeasure::Nearest n = m.nearest(c.x, c.y);
    EXPECT_NEAR(n.distance, c.distance, 1e-9) << c.x << ", " << c.y;
    EXPECT_NEAR(n.arc, c.arc, 1e-9) << c.x << ", " << c.y;
  }
  EXPECT_TRUE(std::isnan(m.nearest(std::numeric_limits<double>::quiet_NaN(), 0.0).distance));
}

TEST(TrackMeasure, CircleThroughItsPointsAndTheStartHeading)
{
  std::vector<Point> circle;
  for (int i = 0; i <= 40; ++i)
    circle.push_back({2.0 * std::cos(i * M_PI / 20.0), 2.0 * std::sin(i * M_PI / 20.0)});
  const TrackMeasure m(circle);
  EXPECT_TRUE(m.closed());
  EXPECT_NEAR(m.length(), 4.0 * M_PI, 1e-2);
  EXPECT_NEAR(m.nearest(-2.5, 0.0).distance, 0.5, 1e-3);
  EXPECT_NEAR(m.nearest(0.0, 2.5).distance, 0.5, 1e-3);
  EXPECT_NEAR(m.nearest(0.0, 2.5).arc, M_PI, 1e-2);
  // The natural spline's end condition bends the heading at the start a little.
  EXPECT_NEAR(closed_loop::trackStart(circle).yaw, M_PI / 2.0, 0.05);
}

TEST(CoveredShare, CountsSmoothProgressOnTheTrackOnly)
{
  const std::vector<bool> on(6, true);
  // Smooth progress of 4 m along a 10 m track.
  EXPECT_NEAR(closed_loop::coveredShare({0.0, 0.8, 1.6, 2.4, 3.2, 4.0}, on, 10.0, false), 0.4, 1e-12);
  // A jump to the end adds nothing.
  EXPECT_NEAR(closed_loop::coveredShare({0.0, 0.8, 9.9, 9.9, 9.9, 9.9}, on, 10.0, false), 0.08, 1e-12);
  // Steps with an end off the track add nothing.
  const std::vector<bool> off_between{true, true, false, false, true, true};
  EXPECT_NEAR(closed_loop::coveredShare({0.0, 0.8, 1.6, 2.4, 3.2, 4.0}, off_between, 10.0, false), 0.16, 1e-12);
  // Going back takes progress away; the best progress counts.
  EXPECT_NEAR(closed_loop::coveredShare({0.0, 0.8, 1.6, 0.8, 0.0, 0.8}, on, 10.0, false), 0.16, 1e-12);
  // On a closed track a step across the start wraps.
  EXPECT_NEAR(closed_loop::coveredShare({9.2, 9.8, 0.4, 1.0, 1.6, 2.2}, on, 10.0, true), 0.3, 1e-12);
}
}  // namespace
