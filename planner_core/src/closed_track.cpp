#include "planner_core/closed_track.h"

#include <cmath>

namespace PathPlanner
{
namespace
{
const double kClosingDistance = 1e-6;  // m
const int kHeadingSamples = 64;

// The end second derivatives of a clamped spline are affine in its two end
// slopes: M(a, b) = base + per_start a + per_end b, one such model for each
// end, found from three fits.
struct EndCurvatureModel
{
  double start[3];  // base, per start slope, per end slope
  double end[3];
  bool fit(const std::vector<double>& t, const std::vector<double>& v)
  {
    const double slopes[3][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
    double m_start[3], m_end[3];
    for (int k = 0; k < 3; ++k)
    {
      natural_spline::NaturalCubicSpline s;
      if (!s.fitClamped(t, v, slopes[k][0], slopes[k][1]))
        return false;
      m_start[k] = s.secondDerivative(t.front());
      m_end[k] = s.secondDerivative(t.back());
    }
    start[0] = m_start[0], start[1] = m_start[1] - m_start[0], start[2] = m_start[2] - m_start[0];
    end[0] = m_end[0], end[1] = m_end[1] - m_end[0], end[2] = m_end[2] - m_end[0];
    return true;
  }
  static double at(const double m[3], double a, double b) { return m[0] + m[1] * a + m[2] * b; }
};

// The closing of the loop: one heading at both ends, the speeds |(x', y')|
// of the natural splines there (each end keeps the pace of its own knots).
struct Closing
{
  double speed_start, speed_end;
  EndCurvatureModel x, y;
  // Curvature at the end minus curvature at the start for heading h.
  double curvatureGap(double h) const
  {
    const double c = std::cos(h), s = std::sin(h);
    const double ax = c * speed_start, bx = c * speed_end, ay = s * speed_start, by = s * speed_end;
    const double k_start = (c * EndCurvatureModel::at(y.start, ay, by) - s * EndCurvatureModel::at(x.start, ax, bx)) /
                           (speed_start * speed_start);
    const double k_end =
        (c * EndCurvatureModel::at(y.end, ay, by) - s * EndCurvatureModel::at(x.end, ax, bx)) / (speed_end * speed_end);
    return k_end - k_start;
  }
};

// Root of the curvature gap nearest to `mean` within a half turn of it, by
// sampling and bisection; `mean` itself when there is none.
double equalCurvatureHeading(const Closing& closing, double mean)
{
  double best = mean, best_offset = INFINITY;
  const double step = M_PI / kHeadingSamples;
  for (int k = -kHeadingSamples / 2; k < kHeadingSamples / 2; ++k)
  {
    double a = mean + k * step, b = a + step;
    double ga = closing.curvatureGap(a), gb = closing.curvatureGap(b);
    if (!(ga * gb <= 0.0))
      continue;
    for (int i = 0; i < 60; ++i)
    {
      const double m = (a + b) / 2.0, gm = closing.curvatureGap(m);
      if (ga * gm <= 0.0)
        b = m;
      else
        a = m, ga = gm;
    }
    const double root = (a + b) / 2.0;
    if (std::abs(root - mean) < best_offset)
      best = root, best_offset = std::abs(root - mean);
  }
  return best;
}
}  // namespace

bool isClosedTrack(const std::vector<geometry_msgs::Point>& waypoints)
{
  if (waypoints.size() < 4)
    return false;
  const geometry_msgs::Point& first = waypoints.front();
  const geometry_msgs::Point& last = waypoints.back();
  return std::hypot(last.x - first.x, last.y - first.y) <= kClosingDistance;
}

bool buildClosedSplines(const std::vector<geometry_msgs::Point>& waypoints,
                        natural_spline::NaturalCubicSpline* spline_x, natural_spline::NaturalCubicSpline* spline_y,
                        double* spline_max_t)
{
  std::vector<double> t, x, y;
  for (std::size_t i = 0; i < waypoints.size(); ++i)
  {
    t.push_back(static_cast<double>(i));
    x.push_back(waypoints[i].x);
    y.push_back(waypoints[i].y);
  }
  natural_spline::NaturalCubicSpline nx, ny;
  if (!nx.fit(t, x) || !ny.fit(t, y))
    return false;
  Closing closing;
  const double x0 = nx.derivative(t.front()), y0 = ny.derivative(t.front());
  const double x1 = nx.derivative(t.back()), y1 = ny.derivative(t.back());
  closing.speed_start = std::hypot(x0, y0);
  closing.speed_end = std::hypot(x1, y1);
  if (!(closing.speed_start > 0.0 && closing.speed_end > 0.0) || !closing.x.fit(t, x) || !closing.y.fit(t, y))
    return false;
  const double mean =
      std::atan2(y0 / closing.speed_start + y1 / closing.speed_end, x0 / closing.speed_start + x1 / closing.speed_end);
  const double h = equalCurvatureHeading(closing, mean);
  natural_spline::NaturalCubicSpline cx, cy;
  if (!cx.fitClamped(t, x, std::cos(h) * closing.speed_start, std::cos(h) * closing.speed_end) ||
      !cy.fitClamped(t, y, std::sin(h) * closing.speed_start, std::sin(h) * closing.speed_end))
    return false;
  *spline_x = cx;
  *spline_y = cy;
  *spline_max_t = t.back();
  return true;
}
}  // namespace PathPlanner
