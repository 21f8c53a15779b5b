#include "bench_control.h"

#include <cmath>

#include <vehicle_work/path_planner_curvature.h>
#include <vehicle_work/pose_topics.h>

namespace BenchNmpc
{
Configuration benchConfiguration()
{
  Configuration c{};
  c.parameters.pred_horizon = 2;
  c.parameters.control_horizon = 1;
  c.parameters.dt = 0.05;

  c.model.l_f = 0.2;
  c.model.l_r = 0.12;
  c.model.m = 3.0;
  c.model.D_f = 7700.0;
  c.model.D_r = 4341.0;
  c.model.B_f = 10.0;
  c.model.B_r = 10.0;
  c.model.C_f = 1.35;
  c.model.C_r = 1.3;
  c.model.E_f = -1.5;
  c.model.E_r = -1.5;
  c.model.wheelbase = 0.32;
  c.model.I_z = 0.01;

  c.constraint.max_steer = 0.5235987755982988;       // 30 deg
  c.constraint.max_steer_rate = 1.7453292519943295;  // 100 deg/s
  c.constraint.max_lateral_error = 0.1;
  c.constraint.max_heading_error = 0.08726646259971647;  // 5 deg

  c.weights.w_yaw_rate = 0.0;
  c.weights.w_lateral_velocity = 0.5;
  c.weights.w_heading_error = 1.0;
  c.weights.w_lateral_error = 2.0;
  c.weights.w_steer = 3000.0;
  c.weights.w_heading_slack = 150.0;
  c.weights.w_lateral_slack = 300.0;
  return c;
}

Velocity velocityFromPositions(double dt, double x, double y, double prev_x, double prev_y)
{
  if (dt > kMinEstimateDt)
    return Velocity{(x - prev_x) / dt, (y - prev_y) / dt};
  return Velocity{0.0, 0.0};
}

double floorSpeed(double v_x)
{
  return std::fabs(v_x) < kMinSpeed ? kMinSpeed : v_x;
}

double headingError(double yaw, double reference_yaw)
{
  return PoseTopics::wrapAngle(yaw - reference_yaw);
}

SteerChoice guardSteer(double answer, double last_steer)
{
  if (!std::isfinite(answer))
    return SteerChoice{last_steer, true, false};
  if (std::fabs(answer) > kJumpLimit)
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
    curvature[i] = PathPlanner::threePointCurvature(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y,
                                                    path[i + 1].x, path[i + 1].y);
  curvature[0] = curvature[1];
  curvature[n - 1] = curvature[n - 2];
  return curvature;
}
}  // namespace BenchNmpc
