#pragma once
// Closed-loop runs of the three setups at simulated time, in one process and
// without ROS: the controller's tick, the stand-in car of vehicle_sim and the
// pose/estimate path between them, each stepped at the rate its node runs
// at. A run is deterministic for its settings (the pose noise and the
// controller's model noise are seeded); only the controller's wall-clock
// time differs from run to run.
//
// Timing, as the launch files start the nodes: the car ticks from t = 0 and
// publishes its pose after each step; the controllers start after their
// start-up pause (0.5 s) and tick at their loop rate; the status node's timer
// fires every 0.1 s from t = 0.1 s. Messages reach their subscriber at once;
// a node reads them at its next tick. Events at the same instant run in the
// order car, status, controllers (pure pursuit before the bench NMPC), so a
// controller sees the pose the car published at that instant.
//
// Figures are measured on the car's true state at every controller tick
// (TrackMeasure), as the demo's report measures them on "/sim/true_state".

#include <map>
#include <string>
#include <vector>

#include <vehicle_sim/pose_noise.h>

namespace closed_loop
{
// One sample of a run, at a controller tick.
struct TracePoint
{
  double t;              // s, simulated
  double x, y, yaw;      // the car's true state
  double speed_command;  // the command the car holds after the tick (m/s; m/s^2 for the simulator setup)
  double steer_command;  // rad
  double distance;       // m, true position to the track
};

struct Figures
{
  double duration_s = 0.0;  // simulated time of the run
  int controller_ticks = 0;
  double track_length_m = 0.0;
  double rms_distance_m = 0.0;  // over the trace
  double max_distance_m = 0.0;
  double share_driven = 0.0;  // of the track's length, driven within on_track_distance_m (coveredShare)
  double on_track_distance_m = 0.5;
  bool goal_reached = false;  // the controller ended the run at its goal
  double goal_time_s = 0.0;
  int non_finite_commands = 0;        // commands sent toward the car that were not finite
  double controller_median_us = 0.0;  // wall-clock time of a tick's step (not deterministic)
  double controller_p99_us = 0.0;
  double controller_max_us = 0.0;
  // On a closed track, the time of each whole lap, measured on the true
  // state: the first from the controller's first tick, each when the car's
  // progress along the track (steps on the track only) passes one more length.
  std::vector<double> lap_times_s;
  int safety_stops = 0;                     // safety stops that began (the on-vehicle controller's)
  std::map<int, int> solver_status_counts;  // controller ticks by the solver's code (0: it ran through)
};

struct Run
{
  std::vector<TracePoint> trace;
  Figures figures;
};

// The stand-in car's side of a setup: its start pose, rate, pose noise and
// command timeout (the simulator nodes' parameters).
struct CarSide
{
  double x = 0.0, y = 0.0, yaw = 0.0;  // start pose
  double rate_hz = 50.0;
  vehicle_sim::PoseNoiseParams noise;  // on the published pose
  double command_timeout_s = 0.5;
};

// Settings every run takes.
struct RunLimits
{
  double max_time_s = 120.0;        // simulated
  double controller_start_s = 0.5;  // the controller node's start-up pause
  double on_track_distance_m = 0.5;
  // On a closed track the run ends after this many laps (lap_times_s); 0: no lap limit.
  int laps = 0;
  // Standard output goes to /dev/null during the run, and the on-vehicle
  // solver's log is off (it changes nothing but the output).
  bool quiet = true;
};

}  // namespace closed_loop
