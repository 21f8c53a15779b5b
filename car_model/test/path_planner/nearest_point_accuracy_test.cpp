// The exact nearest point against a dense reference, over the whole
// parameter range of the shipped track and of a long generated one: the
// distance it finds may exceed the true smallest distance by no more than
// 1e-9 m anywhere along the track, however far from the first knot.
#include <controller_mpc/path_planner.h>
#include <controller_mpc/path_planner_local_pieces.h>

#include <gtest/gtest.h>

#include <planner_core_testing/sample_tracks.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace PathPlanner
{
namespace
{
typedef long double Wide;

// The planner's curve in each piece's own parameter, evaluated in extended
// precision; the reference for the distance of any parameter.
class WideCurve
{
public:
  explicit WideCurve(const Planner& planner)
  {
    std::vector<double> kx, ky;
    for (const auto& w : planner.waypoints_)
    {
      kx.push_back(w.x);
      ky.push_back(w.y);
    }
    x_ = localPieces(planner.spline_x_, kx);
    y_ = localPieces(planner.spline_y_, ky);
  }
  std::size_t pieces() const { return x_.size(); }
  Wide squaredDistance(double t, double qx, double qy) const
  {
    std::size_t i = t <= 0 ? 0 : static_cast<std::size_t>(t);
    if (i >= x_.size())
      i = x_.size() - 1;
    const Wide s = static_cast<Wide>(t) - static_cast<Wide>(i);
    const Wide dx = eval(x_[i], s) - qx, dy = eval(y_[i], s) - qy;
    return dx * dx + dy * dy;
  }
  void point(double t, double* x, double* y, double* nx, double* ny) const
  {
    const std::size_t i = std::min(static_cast<std::size_t>(t), x_.size() - 1);
    const double s = t - static_cast<double>(i);
    *x = x_[i].value(s);
    *y = y_[i].value(s);
    const double dx = x_[i].derivative(s), dy = y_[i].derivative(s), n = std::hypot(dx, dy);
    *nx = -dy / n;
    *ny = dx / n;
  }

private:
  static Wide eval(const LocalCubic& p, Wide s) { return ((static_cast<Wide>(p.c3) * s + p.c2) * s + p.c1) * s + p.c0; }
  std::vector<LocalCubic> x_, y_;
};

// Smallest distance from (qx, qy) to the curve: every piece sampled at 64
// points, then the two best samples refined by a golden-section search
// over the neighbouring sample steps.
Wide referenceDistance(const WideCurve& curve, double qx, double qy)
{
  const int per_piece = 64;
  const double max_t = static_cast<double>(curve.pieces());
  double best_t[2] = {0, 0};
  Wide best_d[2] = {INFINITY, INFINITY};
  for (std::size_t i = 0; i < curve.pieces(); ++i)
    for (int k = 0; k <= per_piece; ++k)
    {
      const double t = static_cast<double>(i) + static_cast<double>(k) / per_piece;
      const Wide d = curve.squaredDistance(t, qx, qy);
      if (d < best_d[0])
      {
        best_d[1] = best_d[0], best_t[1] = best_t[0];
        best_d[0] = d, best_t[0] = t;
      }
      else if (d < best_d[1] && std::abs(t - best_t[0]) > 1.5 / per_piece)
        best_d[1] = d, best_t[1] = t;
    }
  Wide best = best_d[0];
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  for (double centre : best_t)
  {
    double a = std::max(0.0, centre - 1.0 / per_piece), b = std::min(max_t, centre + 1.0 / per_piece);
    for (int step = 0; step < 120; ++step)
    {
      const double m1 = b - golden * (b - a), m2 = a + golden * (b - a);
      if (curve.squaredDistance(m1, qx, qy) < curve.squaredDistance(m2, qx, qy))
        b = m2;
      else
        a = m1;
    }
    best = std::min(best, curve.squaredDistance((a + b) / 2.0, qx, qy));
  }
  return std::sqrt(best);
}

// A winding road of n one-metre steps whose heading sways slowly: smooth,
// far from crossing itself, and long in the parameter.
std::vector<geometry_msgs::Point> windingRoad(int n)
{
  std::vector<geometry_msgs::Point> points;
  double x = 0.0, y = 0.0;
  for (int i = 0; i < n; ++i)
  {
    points.push_back(sample_tracks::point(x, y));
    const double heading = 0.9 * std::sin(i / 11.0) + 0.5 * std::sin(i / 37.0);
    x += std::cos(heading);
    y += std::sin(heading);
  }
  return points;
}

struct AccuracyCase
{
  std::string name;
  Planner planner;
  double max_offset;  // m, lateral, both sides
};
}  // namespace

TEST(CarNearestPointAccuracy, MatchesADenseReferenceOverTheWholeTrack)
{
  std::vector<AccuracyCase> cases(2);
  cases[0].name = "racetrack01 x 0.0025";
  ASSERT_TRUE(cases[0].planner.loadPath(CAR_MODEL_TRACKS_DIR "/racetrack01.txt", 0.0025));
  cases[0].max_offset = 0.3;
  cases[1].name = "winding road of 800 knots";
  cases[1].planner.waypoints_ = windingRoad(800);
  cases[1].planner.computeSplineWithPoints();
  cases[1].max_offset = 0.4;
  for (const AccuracyCase& c : cases)
  {
    const WideCurve curve(c.planner);
    ASSERT_EQ(curve.pieces(), c.planner.waypoints_.size() - 1) << c.name;
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int queries = 240;
    double worst = 0.0, worst_t = 0.0;
    for (int q = 0; q < queries; ++q)
    {
      // Stratified over the whole parameter range, both sides, 1 mm and up.
      const double t = (q + unit(rng)) * c.planner.spline_max_t_ / queries;
      const double side = (q % 2 == 0) ? 1.0 : -1.0;
      const double offset = side * (0.001 + (c.max_offset - 0.001) * unit(rng));
      double px, py, nx, ny;
      curve.point(t, &px, &py, &nx, &ny);
      const double qx = px + offset * nx, qy = py + offset * ny;
      const double found = c.planner.nearestPointOnSpline(qx, qy, 1e-8);
      const Wide error = std::sqrt(curve.squaredDistance(found, qx, qy)) - referenceDistance(curve, qx, qy);
      EXPECT_LE(std::abs(static_cast<double>(error)), 1e-9)
          << c.name << ": query at t = " << t << ", offset " << offset << ", found t = " << found;
      if (std::abs(static_cast<double>(error)) > worst)
        worst = std::abs(static_cast<double>(error)), worst_t = t;
    }
    std::printf("%s: largest distance error %.3g m (at t = %.2f of %.0f)\n", c.name.c_str(), worst, worst_t,
                c.planner.spline_max_t_);
  }
}

// The pieces in their own parameter pass through the knots and join with
// the slope of the spline's own pieces.
TEST(CarLocalPieces, PassThroughTheKnotsWithTheSplinesSlope)
{
  Planner planner;
  planner.waypoints_ = windingRoad(300);
  planner.computeSplineWithPoints();
  std::vector<double> kx;
  for (const auto& w : planner.waypoints_)
    kx.push_back(w.x);
  const std::vector<LocalCubic> local = localPieces(planner.spline_x_, kx);
  ASSERT_EQ(local.size(), kx.size() - 1);
  for (std::size_t i = 0; i < local.size(); ++i)
  {
    EXPECT_EQ(local[i].value(0.0), kx[i]);
    EXPECT_NEAR(local[i].value(1.0), kx[i + 1], 1e-12);
    if (i + 1 < local.size())
    {
      EXPECT_NEAR(local[i].derivative(1.0), local[i + 1].derivative(0.0), 1e-9) << i;
    }
    // Near the first knot the global pieces still evaluate exactly enough.
    if (i < 20)
    {
      EXPECT_NEAR(local[i].derivative(0.5), planner.spline_x_.derivative(i + 0.5), 1e-11) << i;
    }
  }
  EXPECT_TRUE(localPieces(planner.spline_x_, std::vector<double>(3, 0.0)).empty());
}
}  // namespace PathPlanner
