/*
 * Computes the signed curvature at the middle of three points and the speed that a fixed lateral
 * acceleration allows at a given curvature, capped for near-straight track.
 */
#include "vehicle_work/path_planner_curvature.h"

#include <algorithm>
#include <cmath>

#include <planner_core/angles.h>

namespace PathPlanner
{
inline namespace vehicle_work_build
{
namespace
{
const double kFlatStep = 1e-5;
const double kLateralAcceleration = 0.65 * 9.8;  // 6.370000000000001 m/s^2
const double kSpeedCap = 30.0;                   // m/s
}  // namespace

double threePointCurvature(double ax, double ay, double bx, double by, double cx, double cy)
{
  // The slopes below divide by these x differences; a near-vertical chord therefore counts as
  // curvature 0.
  if (std::abs(cx - bx) < kFlatStep || std::abs(bx - ax) < kFlatStep || std::abs(cx - ax) < kFlatStep)
    return 0.0;
  const double m = (cy - by) / (cx - bx);
  const double m_prev = (by - ay) / (bx - ax);
  const double y2 = 2.0 * (m - m_prev) / (cx - ax);
  const double magnitude = std::abs(y2) / std::pow(1.0 + m * m, 1.5);
  // Positive is a left turn. Without the wrap, a small turn across +-pi would get the wrong sign.
  const double theta = HeadingWrap::once(std::atan2(cy - by, cx - bx) - std::atan2(by - ay, bx - ax));
  return theta < 0.0 ? -magnitude : magnitude;
}

double threePointCurvature(const geometry_msgs::Point& a, const geometry_msgs::Point& b, const geometry_msgs::Point& c)
{
  return threePointCurvature(a.x, a.y, b.x, b.y, c.x, c.y);
}

double speedLimitForCurvature(double curvature)
{
  // Curvature 0.1 gives sqrt(63.7), about 7.98 m/s; curvature 0 gives infinity, which the cap
  // turns into 30.
  return std::min(std::sqrt(kLateralAcceleration / std::abs(curvature)), kSpeedCap);
}
}  // namespace vehicle_work_build
}  // namespace PathPlanner
