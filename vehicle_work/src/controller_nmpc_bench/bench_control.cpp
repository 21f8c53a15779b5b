/*
 * Stateless arithmetic for a control tick: positions become a velocity, headings an error, a
 * solver answer is screened before use, and a path gets a curvature list matching it pose for
 * pose.
 */
#include "bench_control.h"

#include <cmath>

#include <planner_core/angles.h>
#include <vehicle_work/path_planner_curvature.h>

namespace BenchNmpc
{
Velocity velocityFromPositions(double dt, double x, double y, double prev_x, double prev_y, double min_dt)
{
  if (dt > min_dt)
    return Velocity{(x - prev_x) / dt, (y - prev_y) / dt};
  return Velocity{0.0, 0.0};
}

double floorSpeed(double v_x, double min_speed)
{
  // A slow reverse changes sign: with a floor of 0.01, -0.005 becomes +0.01, while -0.5 passes
  // unchanged.
  return std::fabs(v_x) < min_speed ? min_speed : v_x;
}

double headingError(double yaw, double reference_yaw)
{
  return HeadingWrap::byWholeTurns(yaw - reference_yaw);
}

SteerChoice guardSteer(double answer, double last_steer, double jump_limit)
{
  // Must come first: NaN compares false with the limit below and would be returned as a good
  // answer.
  if (!std::isfinite(answer))
    return SteerChoice{last_steer, true, false};
  if (std::fabs(answer) > jump_limit)
    return SteerChoice{last_steer, false, true};
  return SteerChoice{answer, false, false};
}

std::vector<double> pathCurvature(const std::vector<PathPlanner::PoseStamped>& path)
{
  const std::size_t n = path.size();
  std::vector<double> curvature(n, 0.0);
  if (n < 3)
    return curvature;
  for (std::size_t i = 1; i + 1 < n; ++i)
    curvature[i] = PathPlanner::threePointCurvature(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y, path[i + 1].x,
                                                    path[i + 1].y);
  curvature[0] = curvature[1];
  curvature[n - 1] = curvature[n - 2];
  return curvature;
}
}  // namespace BenchNmpc
