/*
 * Places poses at equal arc-length steps from the car's nearest spline point and gives each the
 * spline's heading and curvature. The curvature helper depends only on the spline and the
 * parameter, so it also serves other samplings of the track.
 */
#include "reference_at_speed.h"

#include <algorithm>
#include <cmath>

namespace VehicleCycle
{
namespace
{
constexpr double kEps = 1e-8;

PathPlanner::PoseStamped poseAt(const PathPlanner::Planner& planner, double t, double v, double time)
{
  return {planner.spline_x_(t), planner.spline_y_(t),
          std::atan2(planner.spline_y_.derivative(t), planner.spline_x_.derivative(t)), v, time};
}
}  // namespace

double splineCurvature(const PathPlanner::Planner& planner, double t)
{
  const double dx = planner.spline_x_.derivative(t), dy = planner.spline_y_.derivative(t);
  const double ddx = planner.spline_x_.secondDerivative(t), ddy = planner.spline_y_.secondDerivative(t);
  const double speed_sq = dx * dx + dy * dy;
  // A point where both first derivatives vanish has no direction, so it counts as straight instead
  // of dividing by zero. With x' = 2, y' = 0 and y'' = 4 the result is 8 / (4 * 2) = 1 1/m.
  return speed_sq > 0.0 ? (dx * ddy - dy * ddx) / (speed_sq * std::sqrt(speed_sq)) : 0.0;
}

void referenceAtSpeed(PathPlanner::Planner* planner, double x, double y, double dt, double speed, int n,
                      std::vector<PathPlanner::PoseStamped>* path, std::vector<double>* curvature)
{
  path->clear();
  curvature->clear();
  const double t0 = planner->nearestPointOnSpline(x, y, kEps);
  const double remaining = planner->lengthOfSpline(t0, planner->spline_max_t_);
  for (int j = 0; j < std::max(n, 1); ++j)
  {
    const double dist = j * speed * dt;
    // With 0.25 m remaining and 0.1 m per step, poses 0 to 2 lie at 0, 0.1 and 0.2 m and pose 3
    // onward sits at the end, still with v = speed and a growing time.
    const double t = j == 0              ? t0
                     : dist >= remaining ? planner->spline_max_t_
                                         : planner->pointWithFixedDistance(t0, dist, kEps);
    path->push_back(poseAt(*planner, t, speed, j * dt));
    curvature->push_back(splineCurvature(*planner, t));
  }
}
}  // namespace VehicleCycle
