// Kinematic single-track car driven by acceleration and steering angle.
//
// State: x, y (m, CG), yaw psi (rad, kept in [-pi, pi)), speed v of the CG
// (m/s, along its direction of travel), steer delta (rad). With the slip
// angle of the CG beta = atan(tan(delta) l_r / (l_f + l_r)):
//   x'   = v cos(psi + beta)
//   y'   = v sin(psi + beta)
//   psi' = v sin(beta) / l_r
//   v'   = a
// The steering angle is limited to +-max_steer and follows the command at
// once; the acceleration is limited to [-max_decel, max_accel] and the speed
// to [min_speed, max_speed]. A stop command brakes at brake_decel towards
// rest, never through it, and then holds the car still. In the car frame v_x = v cos(beta),
// v_y = v sin(beta), and the yaw rate is r = v sin(beta) / l_r.
#pragma once

namespace vehicle_sim
{

struct KinematicCarParams
{
  double l_f = 0.125;                     // m
  double l_r = 0.125;                     // m
  double max_steer = 0.6108652381980153;  // rad (35 degrees)
  double max_accel = 5.0;                 // m/s^2
  double max_decel = 5.0;                 // m/s^2 (positive number)
  double max_speed = 5.0;                 // m/s
  double min_speed = -1.0;                // m/s (reverse)
  double brake_decel = 2.0;               // m/s^2, used by a stop command
  double step_s = 0.001;                  // longest internal step, s
};

struct KinematicCarState
{
  double x = 0, y = 0, yaw = 0;
  double v = 0;
  double steer = 0;
};

struct AccelCommand
{
  double accel = 0;   // m/s^2
  double steer = 0;   // rad
  bool stop = false;  // brake to rest instead of accelerating (steer still applies)
};

// Body-frame velocities and yaw rate of a state.
struct BodyVelocity
{
  double v_x = 0, v_y = 0, r = 0;
};

bool validParams(const KinematicCarParams& p);

// Slip angle of the CG for a front-wheel angle, rad.
double slipAngleOfSteer(const KinematicCarParams& p, double steer);

BodyVelocity bodyVelocity(const KinematicCarParams& p, const KinematicCarState& s);

// Advances the car by dt seconds under a command held over dt. Returns false
// and leaves the state unchanged if the result would not be finite.
bool stepKinematicCar(const KinematicCarParams& p, const AccelCommand& command, double dt, KinematicCarState* state);

}  // namespace vehicle_sim
