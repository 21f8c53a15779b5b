/*
 * Integrates the single-track model with explicit Euler steps on a working copy of the state.
 * stepKinematicCar() clamps the steering once, runs the internal steps and commits the copy only
 * when it is finite. Body velocities are not stored but derived from speed and steering, with the
 * same slip angle the integration uses.
 */
#include "vehicle_sim/kinematic_car.h"

#include <algorithm>
#include <cmath>

#include <planner_core/angles.h>
#include "vehicle_sim/actuator.h"
#include "vehicle_sim/fixed_step.h"

namespace vehicle_sim
{
namespace
{

bool finiteState(const KinematicCarState& s)
{
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.yaw) && std::isfinite(s.v) &&
         std::isfinite(s.steer);
}

// Speed after h seconds of braking towards rest, never through it.
double brakeTowardsRest(double v, double decel, double h)
{
  // At 2 m/s^2 and h = 0.001 s, dv is 0.002 m/s: a speed of 0.0015 becomes 0 and -0.5 becomes
  // -0.498.
  const double dv = decel * h;
  if (std::fabs(v) <= dv)
    return 0.0;
  return v > 0.0 ? v - dv : v + dv;
}

void internalStep(const KinematicCarParams& p, const AccelCommand& command, double h, KinematicCarState* s)
{
  // Position and yaw use the speed from the start of the step, so the speed update has to come
  // last.
  const double beta = slipAngleOfSteer(p, s->steer);
  const double heading = s->yaw + beta;
  s->x += h * s->v * std::cos(heading);
  s->y += h * s->v * std::sin(heading);
  s->yaw += h * s->v * std::sin(beta) / p.l_r;
  if (command.stop)
  {
    s->v = brakeTowardsRest(s->v, p.brake_decel, h);
  }
  else
  {
    const double a = clampTo(command.accel, -p.max_decel, p.max_accel);
    s->v = clampTo(s->v + h * a, p.min_speed, p.max_speed);
  }
}

}  // namespace

bool validParams(const KinematicCarParams& p)
{
  // l_f may be 0, but l_r divides the yaw rate; max_steer below pi/2 keeps tan() finite.
  return p.l_f >= 0 && p.l_r > 0 && p.max_steer > 0 && p.max_steer < M_PI / 2 && p.max_accel > 0 && p.max_decel > 0 &&
         p.brake_decel > 0 && p.min_speed <= 0 && p.max_speed > 0 && p.step_s > 0;
}

double slipAngleOfSteer(const KinematicCarParams& p, double steer)
{
  return std::atan(std::tan(steer) * p.l_r / (p.l_f + p.l_r));
}

BodyVelocity bodyVelocity(const KinematicCarParams& p, const KinematicCarState& s)
{
  const double beta = slipAngleOfSteer(p, s.steer);
  BodyVelocity b;
  b.v_x = s.v * std::cos(beta);
  b.v_y = s.v * std::sin(beta);
  b.r = s.v * std::sin(beta) / p.l_r;
  return b;
}

bool stepKinematicCar(const KinematicCarParams& p, const AccelCommand& command, double dt, KinematicCarState* state)
{
  int steps = 0;
  double h = 0.0;
  if (!splitIntoSteps(dt, p.step_s, &steps, &h))
    return false;
  // With dt <= 0 the call succeeds but does not even take over the steering command.
  if (steps == 0)
    return true;
  KinematicCarState s = *state;
  // The steering follows the command at once; it is held over dt.
  s.steer = clampTo(command.steer, -p.max_steer, p.max_steer);
  for (int i = 0; i < steps; ++i)
    internalStep(p, command, h, &s);
  if (!finiteState(s))
    return false;
  s.yaw = HeadingWrap::halfOpen(s.yaw);
  *state = s;
  return true;
}

}  // namespace vehicle_sim
