#pragma once
// Reference trajectory paced by one speed (the speed the controller's model
// drives at) instead of the track's speed-limit table: n poses from the
// car's nearest track point on, pose j at arc length j*speed*dt beyond it,
// each with v = speed, t = j*dt, the track's heading, and the curvature of
// the spline there from its derivatives,
//   kappa = (x' y'' - y' x'') / (x'^2 + y'^2)^1.5   (1/m, positive to the left).
// Poses that would lie beyond the end of the track stay at its end.

#include <vector>

#include <planner_core/pose_stamped.h>
#include <vehicle_work/path_planner.h>

namespace VehicleCycle
{
// Sets planner->nearest_t_ and nearest_error_ as getPath does. path and
// curvature are cleared and refilled with n (at least 1) entries each; a
// warm caller's vectors keep their capacity. speed must be positive.
void referenceAtSpeed(PathPlanner::Planner* planner, double x, double y, double dt, double speed, int n,
                      std::vector<PathPlanner::PoseStamped>* path, std::vector<double>* curvature);

// Signed curvature of the planner's spline at parameter t, 1/m.
double splineCurvature(const PathPlanner::Planner& planner, double t);
}  // namespace VehicleCycle
