#include "vehicle_sim/dynamic_car.h"

#include <algorithm>
#include <cmath>

#include <planner_core/angles.h>
#include "vehicle_sim/fixed_step.h"

namespace vehicle_sim
{
namespace
{

constexpr int kMaxSubsteps = 64;
// Below this speed a drive commanded to stop holds the car still.
constexpr double kStandstillSpeed = 1e-3;

double wheelbase(const DynamicCarParams& p)
{
  return p.l_f + p.l_r;
}

bool finiteState(const DynamicCarState& s)
{
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.yaw) && std::isfinite(s.v_x) &&
         std::isfinite(s.v_y) && std::isfinite(s.r) && std::isfinite(s.steer);
}

// Steering servo over one internal step.
void steerServo(const DynamicCarParams& p, const DrivingCommand& command, double h, DynamicCarState* s)
{
  const Lag servo{p.steer_tau, p.max_steer_rate, p.max_steer_rate};
  const double target = clampTo(command.steer, -p.max_steer, p.max_steer);
  s->steer = clampTo(stepLag(servo, s->steer, target, h), -p.max_steer, p.max_steer);
}

// Acceleration the drive asks for over one internal step, m/s^2: the change
// the speed lag would make in h seconds, within the drive's limits.
double driveAccel(const DynamicCarParams& p, double speed_target, double v_x, double h)
{
  const Lag drive{p.speed_tau, p.max_accel, p.max_decel};
  return (stepLag(drive, v_x, speed_target, h) - v_x) / h;
}

// Sub-steps of one internal step h that keep each below a quarter of the
// fastest lateral time constant at speed u (> 0).
int lateralSubsteps(const DynamicCarParams& p, double u, double h)
{
  const double c_f = p.grip * corneringStiffness(p.front);
  const double c_r = p.grip * corneringStiffness(p.rear);
  const double tau_lateral = p.mass * u / (c_f + c_r);
  const double tau_yaw = p.I_z * u / (c_f * p.l_f * p.l_f + c_r * p.l_r * p.l_r);
  const double tau = std::min(tau_lateral, tau_yaw);
  if (!(tau > 0.0))
    return kMaxSubsteps;
  const double n = std::ceil(h / (0.25 * tau));
  return static_cast<int>(clampTo(n, 1.0, kMaxSubsteps));
}

// Tyres that do not slip: lateral speed and yaw rate follow from v_x and delta.
void kinematicLateral(const DynamicCarParams& p, DynamicCarState* s)
{
  s->r = s->v_x * std::tan(s->steer) / wheelbase(p);
  s->v_y = p.l_r * s->r;
}

// Explicit Euler step of the body velocities under the tyre forces and the
// drive's acceleration accel. The drive pushes along the car, so a car that
// slides or spins keeps the energy the drive can give it, no more.
void dynamicVelocities(const DynamicCarParams& p, double accel, double h, DynamicCarState* s)
{
  const double u = std::max(s->v_x, p.kinematic_below_speed);
  const double alpha_f = s->steer - std::atan((s->v_y + p.l_f * s->r) / u);
  const double alpha_r = -std::atan((s->v_y - p.l_r * s->r) / u);
  const double f_f = p.grip * lateralForce(p.front, alpha_f);
  const double f_r = p.grip * lateralForce(p.rear, alpha_r);
  const double f_f_lateral = f_f * std::cos(s->steer);
  const double v_x_rate = accel + s->v_y * s->r - f_f * std::sin(s->steer) / p.mass;
  const double v_y_rate = (f_f_lateral + f_r) / p.mass - s->v_x * s->r;
  const double r_rate = (p.l_f * f_f_lateral - p.l_r * f_r) / p.I_z;
  s->v_x += h * v_x_rate;
  s->v_y += h * v_y_rate;
  s->r += h * r_rate;
}

// Position and heading with the velocities just updated (semi-implicit Euler).
void moveBody(double h, DynamicCarState* s)
{
  const double c = std::cos(s->yaw), sn = std::sin(s->yaw);
  s->x += h * (s->v_x * c - s->v_y * sn);
  s->y += h * (s->v_x * sn + s->v_y * c);
  s->yaw += h * s->r;
}

void internalStep(const DynamicCarParams& p, const DrivingCommand& command, double h, DynamicCarState* s)
{
  steerServo(p, command, h, s);
  const double speed_target = clampTo(command.speed, p.min_speed, p.max_speed);
  const double accel = driveAccel(p, speed_target, s->v_x, h);
  if (s->v_x < p.kinematic_below_speed)
  {
    s->v_x += h * accel;
    kinematicLateral(p, s);
    moveBody(h, s);
  }
  else
  {
    const int n = lateralSubsteps(p, s->v_x, h);
    const double h_sub = h / n;
    for (int i = 0; i < n; ++i)
    {
      dynamicVelocities(p, accel, h_sub, s);
      moveBody(h_sub, s);
    }
  }
  if (speed_target == 0.0 && std::fabs(s->v_x) < kStandstillSpeed)
  {
    s->v_x = s->v_y = s->r = 0.0;
  }
}

}  // namespace

bool validParams(const DynamicCarParams& p)
{
  const bool positive = p.l_f > 0 && p.l_r > 0 && p.mass > 0 && p.I_z > 0 && p.step_s > 0 && p.max_steer > 0 &&
                        p.max_steer < M_PI / 2 && p.max_steer_rate > 0 && p.max_accel > 0 && p.max_decel > 0 &&
                        p.steer_tau >= 0 && p.speed_tau >= 0 && p.kinematic_below_speed > 0;
  const bool tyres = p.front.D > 0 && p.rear.D > 0 && corneringStiffness(p.front) > 0 &&
                     corneringStiffness(p.rear) > 0 && p.grip > 0 && p.front.E < 1 && p.rear.E < 1;
  return positive && tyres && p.min_speed <= 0 && p.max_speed > p.kinematic_below_speed;
}

bool stepDynamicCar(const DynamicCarParams& p, const DrivingCommand& command, double dt, DynamicCarState* state)
{
  int steps = 0;
  double h = 0.0;
  if (!splitIntoSteps(dt, p.step_s, &steps, &h))
    return false;
  if (steps == 0)
    return true;
  DynamicCarState s = *state;
  for (int i = 0; i < steps; ++i)
    internalStep(p, command, h, &s);
  s.yaw = std::isfinite(s.yaw) ? HeadingWrap::halfOpen(s.yaw) : s.yaw;
  if (!finiteState(s))
  {
    state->v_x = state->v_y = state->r = 0.0;
    return false;
  }
  *state = s;
  return true;
}

}  // namespace vehicle_sim
