/*
 * Samples the planner's spline into arc length, parameter and curvature, has computeProfile turn
 * the samples into speeds, and paces reference poses by the result. trackProfile comes first: its
 * profile is what tightestBend and referenceOnProfile read, while idealDriveTime builds its own.
 * Distances along the track are converted to spline parameters through the profile.
 */
#include "profile_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "reference_at_speed.h"

namespace VehicleCycle
{
namespace
{
constexpr double kSampleSpacing = 0.02;  // m
constexpr double kEps = 1e-8;
}  // namespace

double idealDriveTime(const PathPlanner::Planner& planner, const SpeedProfile::Limits& limits, bool closed, int laps,
                      double goal_distance)
{
  SpeedProfile::Limits ideal = limits;
  ideal.grip_fraction = 1.0;
  ideal.lateral_jerk = 0.0;
  SpeedProfile::Profile one;
  if (!trackProfile(planner, ideal, closed, &one))
    return std::numeric_limits<double>::quiet_NaN();
  // A lap count below 1 is driven as one lap, and an open track ignores laps.
  const int n = closed ? std::max(laps, 1) : 1;
  std::vector<double> s, parameter, curvature;
  // Later laps skip sample 0, which is the same point as the last sample of the lap before and
  // would repeat its arc length. With a 10 m lap, the sample at 0.02 m comes back at 10.02 m on
  // the second lap.
  for (int lap = 0; lap < n; ++lap)
    for (std::size_t i = lap == 0 ? 0 : 1; i < one.s.size(); ++i)
    {
      s.push_back(lap * one.length + one.s[i]);
      parameter.push_back(lap * one.parameter.back() + one.parameter[i]);
      curvature.push_back(one.curvature[i]);
    }
  SpeedProfile::Profile drive;
  if (!SpeedProfile::computeProfile(s, parameter, curvature, false, ideal, &drive))
    return std::numeric_limits<double>::quiet_NaN();
  return drive.timeTo(drive.length - goal_distance);
}

Bend tightestBend(const SpeedProfile::Profile& profile)
{
  Bend bend{std::numeric_limits<double>::infinity(), 0.0};
  // Zero curvature is skipped, so a straight never divides by zero. The sign is dropped: -0.5 1/m
  // gives a radius of 2 m. Of equally tight bends the first one stays.
  for (std::size_t i = 0; i < profile.curvature.size(); ++i)
    if (std::fabs(profile.curvature[i]) > 0.0 && 1.0 / std::fabs(profile.curvature[i]) < bend.radius)
      bend = {1.0 / std::fabs(profile.curvature[i]), profile.s[i]};
  return bend;
}

double turningRadius(double wheelbase, double max_steer)
{
  return wheelbase / std::tan(max_steer);
}

bool trackProfile(const PathPlanner::Planner& planner, const SpeedProfile::Limits& limits, bool closed,
                  SpeedProfile::Profile* profile)
{
  *profile = SpeedProfile::Profile{};
  // Piece i covers the parameters i to i + 1, and the last may be shorter: with spline_max_t_ =
  // 3.5 there are 4 pieces, the last from 3 to 3.5.
  const int pieces = static_cast<int>(std::ceil(planner.spline_max_t_));
  std::vector<double> s{0.0}, t{0.0}, kappa{splineCurvature(planner, 0.0)};
  for (int i = 0; i < pieces; ++i)
  {
    const double end = std::min(static_cast<double>(i + 1), planner.spline_max_t_);
    const double piece_length = planner.lengthOfSpline(i, end);
    // Rounding up keeps the average spacing at or below kSampleSpacing: a 0.05 m piece gets 3
    // steps.
    const int steps = std::max(1, static_cast<int>(std::ceil(piece_length / kSampleSpacing)));
    double from = i;
    for (int k = 1; k <= steps; ++k)
    {
      // The last step takes end itself, so rounding leaves no gap between pieces.
      const double to = k == steps ? end : i + (end - i) * k / steps;
      const double ds = planner.lengthOfSpline(from, to);
      // Keeps s from repeating a value; a step without length adds no sample.
      if (ds > 0.0)
      {
        s.push_back(s.back() + ds);
        t.push_back(to);
        kappa.push_back(splineCurvature(planner, to));
      }
      from = to;
    }
  }
  return SpeedProfile::computeProfile(s, t, kappa, closed, limits, profile);
}

namespace
{
// The profile's speed d metres beyond s0, braked toward rest_at.
double speedAhead(const SpeedProfile::Profile& profile, double s0, double d, const ProfilePacing& p)
{
  double v = profile.speedAt(s0 + d);
  // Braking at 1 m/s^2 with 0.5 m left allows sqrt(2 * 1 * 0.5) = 1 m/s. Past rest_at the distance
  // is held at 0, which keeps the root real; min_speed is applied last and so wins over the
  // braking limit.
  if (std::isfinite(p.rest_at))
    v = std::min(v, std::sqrt(2.0 * p.brake * std::max(p.rest_at - d, 0.0)));
  return std::max(v, p.min_speed);
}
}  // namespace

ProfileReference referenceOnProfile(PathPlanner::Planner* planner, const SpeedProfile::Profile& profile, double x,
                                    double y, const ProfilePacing& pacing, std::vector<PathPlanner::PoseStamped>* path,
                                    std::vector<double>* curvature)
{
  path->clear();
  curvature->clear();
  const double t0 = planner->nearestPointOnSpline(x, y, kEps);
  ProfileReference out{profile.distanceAt(t0), 0.0};
  double d = 0.0;  // beyond s0
  for (int j = 0; j < std::max(pacing.n, 1); ++j)
  {
    const double t = j == 0 ? t0 : profile.parameterAt(out.s0 + d);
    const double v = speedAhead(profile, out.s0, d, pacing);
    const double dx = planner->spline_x_.derivative(t), dy = planner->spline_y_.derivative(t);
    path->push_back({planner->spline_x_(t), planner->spline_y_(t), std::atan2(dy, dx), v, j * pacing.dt});
    curvature->push_back(splineCurvature(*planner, t));
    if (j == 0)
      out.speed_command = speedAhead(profile, out.s0, pacing.drive_lag * v, pacing);
    // Advances only after pose j is stored, so each pose's own speed sets the gap to the next: 2
    // m/s with dt = 0.05 s puts it 0.1 m further on.
    d += v * pacing.dt;
  }
  return out;
}
}  // namespace VehicleCycle
