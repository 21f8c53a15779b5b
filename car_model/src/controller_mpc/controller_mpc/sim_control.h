#pragma once

// The logic of the simulator MPC node that needs no ROS: the controller's
// configuration, how a simulator reading becomes the controller's state and
// the planner's pose, and which command goes out each tick.

#include <vector>

#include <controller_mpc/mpc.h>
#include <controller_mpc/path_planner.h>
#include <planner_core/pose_stamped.h>

namespace SimControl
{
// The fields of a car_state message that the tick reads.
struct CarReading
{
  double x;    // m
  double y;    // m
  double v_x;  // longitudinal velocity, car frame, m/s
  double v_y;  // lateral velocity, car frame, m/s
  double phi;  // heading, rad, any range
};

// True when every field of the reading is a finite number.
bool isFinite(const CarReading& car);

// The controller's state: position, the heading brought into [-pi, pi),
// speed |(v_x, v_y)|, and, in place of measured values, the commands of the
// previous tick (steering angle in rad, acceleration in m/s^2).
MPC::State controllerState(const CarReading& car, double last_steer_angle, double last_accel);

// The planner's query pose: position, the raw heading, v_x; t = 0.
PathPlanner::PoseStamped plannerPose(const CarReading& car);

// A controller answer that has not been written yet: both commands NaN, so
// that an update that found no solution counts as no answer.
MPC::ControlOutput unansweredOutput();

// The commands sent on "cmd_vel" and fed back to the next tick. When both
// commands of the controller's answer are finite they become the new
// *last_steer_angle and *last_accel and the result is true. Otherwise both
// keep the previous finite commands (zero before the first one) and the
// result is false: a NaN would otherwise sit in the next QP's rate bounds and
// poison every later tick.
bool takeAnswer(const MPC::ControlOutput& out, double* last_steer_angle, double* last_accel);

// What the node hands the planner besides the pose (only the speed is used by
// this planner build).
struct ReferenceSettings
{
  double velocity;      // constant reference speed, m/s
  double min_velocity;  // m/s
  double curvature_k;   // curvature gain
  double brake_accel;   // m/s^2
};

// The iterative controller's pass limit and convergence threshold per tick.
constexpr int kMaxPasses = 3;
constexpr double kPassThreshold = 0.01;
}  // namespace SimControl
