// The stand-in car's variants, its actuator and tyre parameters by name, and
// the lateral grip its tyres and axles allow.
//
//   default        today's stand-in (DynamicCarParams as built): a 5 rad/s
//                  (286 deg/s) servo with a 0.05 s lag, a 0.2 s drive lag
//   conservative   a car that is not too kind to a controller: a 100 deg/s
//                  servo with a 0.05 s lag, a 0.1 s drive lag; chassis and
//                  tyres as the default car's, whose rear axle saturates
//                  first (3.56 against 5.20 m/s^2 at the front)
//
// Steady cornering at lateral acceleration a_y shares the load by the
// moments about the CG: F_r = m a_y l_f / L and F_f cos(delta) = m a_y l_r / L
// (L = l_f + l_r), so an axle whose tyre peaks at F_max saturates at
//   a_y,max = grip F_max L / (m l_axle_other),
// with l_axle_other = l_f for the rear axle and l_r for the front one (the
// front figure taken at small steering, cos(delta) = 1).
#pragma once

#include <string>
#include <vector>

#include "vehicle_sim/dynamic_car.h"

namespace vehicle_sim
{

DynamicCarParams defaultCar();
DynamicCarParams conservativeCar();

// The names carByName knows, the default first.
const std::vector<std::string>& carNames();
// The variant called name; false (out untouched) for a name it does not know.
bool carByName(const std::string& name, DynamicCarParams* out);

// Largest lateral force of a magic-formula tyre, N: D when C >= 1 (the sine
// reaches its peak), else D sin(C pi/2), approached at large slip (E < 1).
double peakLateralForce(const MagicFormula& tyre);

// Lateral acceleration at which the rear axle saturates in a steady turn, m/s^2.
double rearAxleLateralGrip(const DynamicCarParams& p);
// The same for the front axle, at small steering angles.
double frontAxleLateralGrip(const DynamicCarParams& p);
// The smaller of the two: the car's grip limit in a steady turn, m/s^2.
double lateralGrip(const DynamicCarParams& p);

// The car's parameters a user may set by name (the simulator nodes' private
// parameters, closed_loop_run's car.NAME), each with its closed range:
//   visit(const char* name, double* field, double lo, double hi)
//   speed_lag, steer_lag             s, time constants of drive and servo
//   max_steer_rate                   rad/s, servo rate limit
//   front_tyre_B ... front_tyre_E    magic formula of the front tyre
//   rear_tyre_B ... rear_tyre_E      ... and of the rear tyre (tyre.h)
//   grip                             friction factor on both tyres' forces
// validParams (dynamic_car.h) still judges the whole set.
template <class Visit>
void visitCarParams(DynamicCarParams* p, Visit visit)
{
  visit("speed_lag", &p->speed_tau, 0.0, 10.0);
  visit("steer_lag", &p->steer_tau, 0.0, 10.0);
  visit("max_steer_rate", &p->max_steer_rate, 1e-3, 1e3);
  struct Axle
  {
    const char* prefix;
    MagicFormula* tyre;
  };
  for (const Axle& axle : {Axle{"front_tyre_", &p->front}, Axle{"rear_tyre_", &p->rear}})
  {
    const std::string prefix = axle.prefix;
    visit((prefix + "B").c_str(), &axle.tyre->B, 1e-3, 1e3);
    visit((prefix + "C").c_str(), &axle.tyre->C, 1e-3, 3.0);
    visit((prefix + "D").c_str(), &axle.tyre->D, 1e-3, 1e5);
    visit((prefix + "E").c_str(), &axle.tyre->E, -10.0, 0.999);
  }
  visit("grip", &p->grip, 1e-3, 10.0);
}

}  // namespace vehicle_sim
