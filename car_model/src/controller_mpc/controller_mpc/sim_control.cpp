/*
 * Stateless conversions around one control tick. The caller holds the last commands: takeAnswer
 * overwrites them with a finite answer, and controllerState puts them into the next state.
 */
#include "sim_control.h"

#include <planner_core/angles.h>

#include <cmath>
#include <limits>

namespace SimControl
{
bool isFinite(const CarReading& car)
{
  return std::isfinite(car.x) && std::isfinite(car.y) && std::isfinite(car.v_x) && std::isfinite(car.v_y) &&
         std::isfinite(car.phi);
}

MPC::State controllerState(const CarReading& car, double last_steer_angle, double last_accel)
{
  MPC::State state{};
  state.x = car.x;
  state.y = car.y;
  state.yaw = HeadingWrap::halfOpenByFormula(car.phi);
  // The sign of v_x is lost here: (-3, 4) gives 5, while plannerPose passes on -3.
  state.v = std::sqrt(car.v_x * car.v_x + car.v_y * car.v_y);
  state.steer_angle = last_steer_angle;
  state.accel = last_accel;
  return state;
}

PathPlanner::PoseStamped plannerPose(const CarReading& car)
{
  PathPlanner::PoseStamped pose{};
  pose.x = car.x;
  pose.y = car.y;
  pose.yaw = car.phi;
  pose.v = car.v_x;
  pose.t = 0.0;
  return pose;
}

MPC::ControlOutput unansweredOutput()
{
  MPC::ControlOutput out{};
  // NaN fails the test in takeAnswer, so an answer left unwritten keeps the previous commands.
  out.steer = std::numeric_limits<double>::quiet_NaN();
  out.accel = std::numeric_limits<double>::quiet_NaN();
  return out;
}

bool takeAnswer(const MPC::ControlOutput& out, double* last_steer_angle, double* last_accel)
{
  // Both are tested before either is stored, so one answer's steering is never paired with
  // another's acceleration.
  if (!std::isfinite(out.steer) || !std::isfinite(out.accel))
    return false;
  *last_steer_angle = out.steer;
  *last_accel = out.accel;
  return true;
}
}  // namespace SimControl
