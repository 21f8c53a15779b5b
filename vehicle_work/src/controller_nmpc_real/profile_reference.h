#pragma once
// The speed profile on the planner's track and the reference paced by it.
//
// The profile is sampled along the spline about every 2 cm (each piece cut
// into equal parameter steps), with the spline's curvature at each sample
// (reference_at_speed.h). The reference poses then follow the profile's
// speed along the horizon: pose 0 at the car's nearest track point s_0, pose
// j + 1 at s_{j+1} = s_j + v_j dt, v_j = max(v(s_j), min_speed), each pose
// with v = v_j and t = j dt. The speed command is the profile's speed a
// drive lag ahead, v(s_0 + lag * v_0), at least min_speed: the car's drive
// reaches a command about a lag after it is sent. With a place to stop at,
// rest_at metres beyond s_0 (the end of a closed track's last lap), every
// speed is at most sqrt(2 brake (rest_at - d)) at d metres beyond s_0 (and
// still at least min_speed).

#include <vector>

#include <planner_core/pose_stamped.h>
#include <planner_core/speed_profile.h>
#include <vehicle_work/path_planner.h>

namespace VehicleCycle
{
// False (*profile cleared) for a track without length or limits that
// computeProfile refuses.
bool trackProfile(const PathPlanner::Planner& planner, const SpeedProfile::Limits& limits, bool closed,
                  SpeedProfile::Profile* profile);

// Time the ideal profile takes over a drive of the track, from rest at the
// start to goal_distance before the end: the limits with the whole grip
// (f = 1) and no lateral-jerk limit; one pass of an open track, or `laps`
// laps of a closed one (driven as one long track with its bends repeated,
// at rest at the end of the last lap). NaN when the track gives no profile.
double idealDriveTime(const PathPlanner::Planner& planner, const SpeedProfile::Limits& limits, bool closed, int laps,
                      double goal_distance);

// The tightest bend of a profile: its radius (m, infinity on a straight
// track) and where it lies (arc length, m).
struct Bend
{
  double radius, s;
};
Bend tightestBend(const SpeedProfile::Profile& profile);

// The car's tightest turn at full steering, wheelbase / tan(max_steer), m.
double turningRadius(double wheelbase, double max_steer);

struct ProfileReference
{
  double s0;             // m, arc length of the car's nearest track point
  double speed_command;  // m/s
};
// Sets planner->nearest_t_ and nearest_error_ as getPath does; path and
// curvature are cleared and refilled with n (at least 1) entries each.
struct ProfilePacing
{
  double dt;         // s, the controller's step
  int n;             // poses
  double min_speed;  // m/s
  double drive_lag;  // s
  double rest_at;    // m beyond the car's point; infinity: nowhere
  double brake;      // m/s^2, toward rest_at
};
ProfileReference referenceOnProfile(PathPlanner::Planner* planner, const SpeedProfile::Profile& profile, double x,
                                    double y, const ProfilePacing& pacing, std::vector<PathPlanner::PoseStamped>* path,
                                    std::vector<double>* curvature);
}  // namespace VehicleCycle
