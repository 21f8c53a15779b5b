#pragma once
// The car's setup and the simulator bench at simulated time (see run.h for
// the timing and the figures).

#include <string>

#include <apure_path/pursuit_tick.h>
#include <brisko_status/status_tick.h>
#include <closed_loop/run.h>
#include <control_deliver/relay_tick.h>
#include <controller_nmpc_bench/bench_tick.h>
#include <controller_nmpc_real/vehicle_tick.h>
#include <vehicle_sim/dynamic_car.h>

namespace closed_loop
{
// Faults of the car's setup at simulated times, for the safety stops' tests
// (a time < 0: not at all). During a fault the trace keeps its samples at the
// controller's rate.
struct VehicleFaults
{
  // The pose source falls silent (the car drives on, unseen) over [from, until).
  double pose_silent_from_s = -1.0, pose_silent_until_s = -1.0;
  // The car is pushed by (push_dx, push_dy) m at push_at_s, and back at push_back_at_s.
  double push_at_s = -1.0, push_back_at_s = -1.0;
  double push_dx = 0.0, push_dy = 0.0;
  // The controller process is gone over [from, until) (it ticks and sends nothing).
  double controller_dead_from_s = -1.0, controller_dead_until_s = -1.0;
};

// The car's setup: on-vehicle NMPC, status node (10 Hz), relay, dynamic car.
// The car starts at the controller's built-in start pose unless car is set.
struct VehicleSetup
{
  std::string track_file;  // the controller's track and the figures'
  VehicleWork::VehicleConfig controller;
  brisko_status::StatusConfig status;
  control_deliver::RelayConfig relay;
  vehicle_sim::DynamicCarParams car_model;
  CarSide car = carAtControllerStart(VehicleWork::VehicleConfig{});
  RunLimits limits;
  VehicleFaults faults;

  static CarSide carAtControllerStart(const VehicleWork::VehicleConfig& c)
  {
    CarSide car;
    car.x = c.initial_x;
    car.y = c.initial_y;
    car.yaw = c.initial_yaw;
    return car;
  }
};

// The simulator bench: pure pursuit (the reference path) and the bench NMPC
// driving the dynamic car, or pure pursuit driving it alone.
struct BenchSetup
{
  std::string track_file;
  bool pursuit_drives = false;  // controller:=pursuit
  VehicleWork::BenchConfig nmpc;
  VehicleWork::PursuitConfig pursuit;
  vehicle_sim::DynamicCarParams car_model;
  CarSide car = defaultStart();
  RunLimits limits;

  static CarSide defaultStart()
  {
    CarSide car;
    car.x = 6.0;
    car.y = 3.5;
    car.yaw = 1.6346073395508895;
    return car;
  }
};

// Each throws std::runtime_error when the track cannot be loaded.
Run runVehicleSetup(const VehicleSetup& setup);
Run runBenchSetup(const BenchSetup& setup);
}  // namespace closed_loop
