// Dynamic single-track ("bicycle") car with magic-formula lateral tyre
// forces, a speed-controlled drive and a steering servo.
//
// State in the track frame, reference point the centre of gravity (CG):
//   x, y    position, m
//   yaw     heading psi, rad, kept in [-pi, pi)
//   v_x     longitudinal speed in the car frame, m/s
//   v_y     lateral speed in the car frame, m/s (positive to the left)
//   r       yaw rate, rad/s
//   steer   front-wheel angle delta, rad (what the servo has reached)
//
// Equations (l_f, l_r: CG to front and rear axle, m; m: mass, kg; I_z: yaw
// inertia, kg m^2; a: acceleration of the drive, m/s^2):
//   x'    = v_x cos(psi) - v_y sin(psi)
//   y'    = v_x sin(psi) + v_y cos(psi)
//   psi'  = r
//   alpha_f = delta - atan((v_y + l_f r) / v_x),  alpha_r = -atan((v_y - l_r r) / v_x)
//   F_f, F_r = grip x magic formula of the front and rear tyre (tyre.h)
//   v_x'  = a + v_y r - F_f sin(delta) / m
//   v_y'  = (F_f cos(delta) + F_r) / m - v_x r
//   r'    = (l_f F_f cos(delta) - l_r F_r) / I_z
// The drive asks for the acceleration a with which a first-order lag (time
// constant speed_tau) would take v_x to the speed command, within
// [-max_decel, max_accel]; on a straight run v_x is exactly that lag, in a
// turn the tyre drag leaves it a little below the command. Commanded to stop,
// the car is held still once slower than 1 mm/s. The wheel angle delta
// follows the steering command through a first-order lag (steer_tau) with a
// rate limit (max_steer_rate) and the steering limit (max_steer).
//
// Low speed: the slip angles are singular at v_x = 0 and the lateral modes
// get stiff (time constant ~ m v_x / (C_af + C_ar), C_a the cornering
// stiffness). Below kinematic_below_speed (and when reversing) the car
// therefore moves as the kinematic single-track car, whose tyres do not slip:
//   r = v_x tan(delta) / L,  v_y = l_r r,  L = l_f + l_r.
// At that speed the dynamic car's slip is tiny, so the hand-over between the
// two is smooth. Each internal step (at most step_s long) is split further so
// that a sub-step of the dynamic model stays below a quarter of the fastest
// lateral time constant; the explicit Euler rule is then stable at any speed.
#pragma once

#include "vehicle_sim/actuator.h"
#include "vehicle_sim/tyre.h"

namespace vehicle_sim
{

struct DynamicCarParams
{
  // Chassis and tyres of the car.
  double l_f = 0.19;  // m
  double l_r = 0.13;  // m
  double mass = 4.5;  // kg
  double I_z = 0.11;  // kg m^2
  MagicFormula front{10.0, 1.35, 9.5, -1.5};
  MagicFormula rear{10.0, 1.3, 9.5, -1.5};
  double grip = 1.0;  // friction factor on both tyres' forces (1: the tyres as given)
  // Steering servo.
  double max_steer = 0.6108652381980153;  // rad (35 degrees)
  double steer_tau = 0.05;                // s
  double max_steer_rate = 5.0;            // rad/s
  // Speed-controlled drive.
  double speed_tau = 0.2;   // s
  double max_accel = 6.0;   // m/s^2
  double max_decel = 6.0;   // m/s^2 (positive number)
  double max_speed = 4.0;   // m/s
  double min_speed = -1.0;  // m/s (reverse)
  // Integration.
  double step_s = 0.001;               // longest internal step, s
  double kinematic_below_speed = 0.1;  // m/s
};

struct DynamicCarState
{
  double x = 0, y = 0, yaw = 0;
  double v_x = 0, v_y = 0, r = 0;
  double steer = 0;
};

struct DrivingCommand
{
  double speed = 0;  // m/s
  double steer = 0;  // rad
};

// true when the parameters describe a car that can be simulated (positive
// masses, lengths, time steps; ordered limits).
bool validParams(const DynamicCarParams& p);

// Advances the car by dt seconds under a command held constant over dt.
// Returns false, and leaves the car where it was but at rest, if the result
// would not be finite; that does not happen for valid parameters and finite
// input. dt <= 0 leaves the state unchanged; a dt that is not finite or
// longer than 1e8 internal steps is refused (false, state untouched).
bool stepDynamicCar(const DynamicCarParams& p, const DrivingCommand& command, double dt, DynamicCarState* state);

}  // namespace vehicle_sim
