#include "sim_control.h"

#include <cmath>
#include <limits>

namespace SimControl
{
double normalizeAngle(double a)
{
  return std::fmod(std::fmod(a + M_PI, 2.0 * M_PI) + 2.0 * M_PI, 2.0 * M_PI) - M_PI;
}

bool isFinite(const CarReading& car)
{
  return std::isfinite(car.x) && std::isfinite(car.y) && std::isfinite(car.v_x) &&
         std::isfinite(car.v_y) && std::isfinite(car.phi);
}

MPCConfiguration mpcConfiguration()
{
  MPCConfiguration c{};
  c.parameters.pred_horizon = 40;
  c.parameters.control_horizon = 20;
  c.parameters.dt = 0.01;

  c.model.l_f = 0.125;
  c.model.l_r = 0.125;

  c.constraint.max_steer = M_PI / 6.0;       // 30 deg
  c.constraint.max_accel = 2.0;
  c.constraint.min_accel = -2.0;
  c.constraint.max_steer_rate = M_PI / 3.0;  // 60 deg/s
  c.constraint.max_jerk = 10.0;

  c.weights.w_position = 1.0;
  c.weights.w_angle = 0.1;
  c.weights.w_velocity = 0.025;
  c.weights.w_steer = 0.01;
  c.weights.w_accel = 0.01;
  return c;
}

MPC::State controllerState(const CarReading& car, double last_steer_angle, double last_accel)
{
  MPC::State state{};
  state.x = car.x;
  state.y = car.y;
  state.yaw = normalizeAngle(car.phi);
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
  out.steer = std::numeric_limits<double>::quiet_NaN();
  out.accel = std::numeric_limits<double>::quiet_NaN();
  return out;
}

bool takeAnswer(const MPC::ControlOutput& out, double* last_steer_angle, double* last_accel)
{
  if (!std::isfinite(out.steer) || !std::isfinite(out.accel))
    return false;
  *last_steer_angle = out.steer;
  *last_accel = out.accel;
  return true;
}

bool controlStep(const CarReading& car, const ReferenceSettings& reference, PathPlanner::Planner* planner,
                 MPC::IterativeController* controller, double* last_steer_angle, double* last_accel,
                 std::vector<PathPlanner::PoseStamped>* track, MPC::ControlOutput* control_output,
                 std::vector<MPC::State>* prediction_output)
{
  const MPC::State state = controllerState(car, *last_steer_angle, *last_accel);
  const PathPlanner::PoseStamped start_pose = plannerPose(car);

  planner->getPath(start_pose, controller->parameters_.dt, reference.velocity, reference.min_velocity,
                   reference.curvature_k, reference.brake_accel, controller->parameters_.pred_horizon - 1, track);

  *control_output = unansweredOutput();
  prediction_output->clear();
  controller->update(state, *track, kMaxPasses, kPassThreshold, control_output, prediction_output);
  return takeAnswer(*control_output, last_steer_angle, last_accel);
}
}  // namespace SimControl
