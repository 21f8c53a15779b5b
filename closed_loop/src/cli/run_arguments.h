#pragma once
// The command line of closed_loop_run: one closed-loop run, described by its
// setup, track, profile, car, speed (or grip fraction), seed and faults.
//
//   closed_loop_run --setup vehicle|bench|sim --track FILE [--profile NAME|FILE]
//                   [--set name=value]... [--speed V | --grip-fraction F] [--seed N]
//                   [--car default|conservative] [--fault NAME=VALUE]... [--seconds S]
//                   [--laps N] [--pose-noise M]
//
// parseRunArguments checks what it can without the track and the controller;
// the parameters themselves are checked when they are applied (the nodes'
// own rules).

#include <string>
#include <vector>

namespace closed_loop
{
struct Override
{
  std::string name, value;
};

// A fault of the car's setup (VehicleFaults), its times and offsets:
//   pose_silent=FROM:UNTIL  controller_dead=FROM:UNTIL  push=AT:BACK_AT:DX:DY
struct FaultRequest
{
  std::string name;
  std::vector<double> values;
};

struct RunRequest
{
  std::string setup;  // vehicle, bench or sim
  std::string track;
  std::string profile = "builtin";  // a profile's name or a profile file
  std::vector<Override> sets;       // --set name=value for the controller
  std::vector<Override> car_sets;   // --set car.name=value for the car (car_variants.h)
  bool speed_given = false;
  double speed = 0.0;  // m/s: the controller's v_target
  bool grip_fraction_given = false;
  double grip_fraction = 0.0;  // the racing profile's grip_fraction
  unsigned seed = 1;           // pose noise and model noise
  std::string car = "default";
  std::vector<FaultRequest> faults;
  double seconds = 0.0;     // simulated; 0: the setup's own limit
  int laps = 0;             // 0: no lap limit
  double pose_noise = 0.0;  // m on x and y, rad on the heading
};

// False with a one-line *error for arguments that describe no run.
bool parseRunArguments(const std::vector<std::string>& args, RunRequest* out, std::string* error);

// The usage text (several lines).
std::string runUsage();
}  // namespace closed_loop
