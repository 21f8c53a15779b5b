#pragma once
// The simulator setup at simulated time (see run.h for the timing and the
// figures).

#include <string>

#include <closed_loop/run.h>
#include <controller_mpc/sim_tick.h>
#include <vehicle_sim/kinematic_car.h>

namespace closed_loop
{
// The simulator setup: the simulator MPC and the kinematic car at 100 Hz. The
// controller resets the car onto the track at its start; the run has no goal
// and lasts limits.max_time_s.
struct SimSetup
{
  std::string track_file;
  SimControl::SimConfig controller;
  vehicle_sim::KinematicCarParams car_model;
  CarSide car = defaultCar();
  RunLimits limits = defaultLimits();

  static CarSide defaultCar()
  {
    CarSide car;
    car.rate_hz = 100.0;
    return car;
  }
  static RunLimits defaultLimits()
  {
    RunLimits l;
    l.max_time_s = 60.0;
    l.controller_start_s = 0.1;  // the reset's pause
    return l;
  }
};

// Throws std::runtime_error when the track cannot be loaded.
Run runSimSetup(const SimSetup& setup);
}  // namespace closed_loop
