#pragma once

#include <geometry_msgs/Point.h>
#include <natural_spline/natural_cubic_spline.h>

#include <cstddef>
#include <vector>

namespace PathPlanner
{
inline namespace vehicle_work_build
{
// The parameters s = 0.01, 0.01 + 0.01, ... (repeated addition) that stay
// below spline_max_t: the grid of the nearest-point scan and of the
// curvature and speed-limit tables.
std::vector<double> tableSteps(double spline_max_t);

// Result of a nearest-point search: the parameter, and the signed distance
// to the spline point there (positive when the position lies left of the
// track direction, NaN without a track).
struct NearestPoint
{
  double t;
  double error;
};

// The reference scan, evaluating both splines at every grid step:
//  1. best over s of d(s) = |(x, y) - (X(s), Y(s))|, the smallest s among
//     equal distances, starting from best_d = inf, best_t = 0;
//  2. the first way-point instead when strictly nearer: t = 1e-4;
//  3. the sign from the side: lateral = (y - Y) cos(theta) - (x - X) sin(theta)
//     with theta = atan2(Y'(t), X'(t)); negative lateral makes the error negative.
NearestPoint scanNearestPointLiteral(const natural_spline::NaturalCubicSpline& spline_x,
                                     const natural_spline::NaturalCubicSpline& spline_y, double spline_max_t,
                                     const std::vector<geometry_msgs::Point>& waypoints, double x, double y);

// The same scan over the grid points evaluated once, piece by piece with a
// bounding box per piece: a piece whose box lies farther than the best
// distance so far cannot hold a strictly nearer grid point, so it is skipped.
// Distances are computed with the same expression as the reference scan and
// ties are resolved to the smallest s, so t and error agree exactly.
class NearestScanGrid
{
public:
  void build(const natural_spline::NaturalCubicSpline& spline_x, const natural_spline::NaturalCubicSpline& spline_y,
             double spline_max_t);
  NearestPoint nearest(const natural_spline::NaturalCubicSpline& spline_x,
                       const natural_spline::NaturalCubicSpline& spline_y,
                       const std::vector<geometry_msgs::Point>& waypoints, double x, double y) const;

private:
  struct Group  // the grid points of one spline piece
  {
    std::size_t begin, end;
    double min_x, max_x, min_y, max_y;
  };
  void scanGroup(const Group& g, double x, double y, double* best_d, std::size_t* best_k) const;

  std::vector<double> s_;
  std::vector<double> x_;
  std::vector<double> y_;
  std::vector<Group> groups_;
};
}  // namespace vehicle_work_build
}  // namespace PathPlanner
