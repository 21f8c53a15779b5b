#pragma once
// The arithmetic of the bench NMPC node's tick, free of ROS: velocity
// estimate, steering guards and the
// curvature list of a received path.

#include <cstddef>
#include <vector>

#include <planner_core/pose_stamped.h>
#include <vehicle_work/nmpc_records.h>

namespace BenchNmpc
{
constexpr double kVTarget = 1.0;                   // m/s, speed of every received path pose
constexpr double kPathPoseDt = 0.05;               // s, time stamp step of the stored path poses
constexpr double kMinSpeed = 0.01;                 // m/s, floor of |v_x|
constexpr double kMinEstimateDt = 1e-6;            // s, shorter intervals give no estimate
constexpr double kJumpLimit = 0.5235987755982988;  // pi/6, rad
constexpr int kIterations = 3;                     // controller passes per tick
constexpr double kThreshold = 0.01;                // rad, convergence of the passes

// The controller reads reference poses 0 and 1 (and one per model step);
// a shorter path is no valid path.
constexpr std::size_t kMinPathPoses = 2;

// Velocity of the car from two successive positions dt seconds apart, in the
// track frame: (dx/dt, dy/dt) when dt > 1e-6, else (0, 0).
struct Velocity
{
  double v_x;
  double v_y;
};
Velocity velocityFromPositions(double dt, double x, double y, double prev_x, double prev_y,
                               double min_dt = kMinEstimateDt);

// |v_x| below 0.01 becomes 0.01 (the controller divides by the speed).
double floorSpeed(double v_x, double min_speed = kMinSpeed);

// Heading error e_psi = yaw - reference_yaw brought into [-pi, pi]. One turn
// off is enough while both headings lie in [-pi, pi]; the pose topics accept
// headings of any range, so whole turns are taken off as often as needed
// (the same value as a single turn wherever a single turn suffices).
double headingError(double yaw, double reference_yaw);

// Steering guard: a non-finite answer, or one beyond +-pi/6, is replaced by
// the previous command.
struct SteerChoice
{
  double steer;
  bool non_finite;  // the answer was not a number or infinite
  bool jump;        // the answer was finite but beyond +-pi/6
};
SteerChoice guardSteer(double answer, double last_steer, double jump_limit = kJumpLimit);

// Curvature at every pose of a received path, from the path's own geometry:
// the planner's three-point estimate at each inner pose, the end poses
// taking the value of their inner neighbour (0 for a path of two poses).
// One entry per pose; empty for an empty path.
std::vector<double> pathCurvature(const std::vector<PathPlanner::PoseStamped>& path);
}  // namespace BenchNmpc
