// closed_loop_run: one closed-loop run at simulated time, its figures as one
// JSON line (run_arguments.h has the command line).

#include <limits>

#include <closed_loop/racing_figures.h>
#include <closed_loop/track_measure.h>
#include <closed_loop/vehicle_setups.h>
#include <vehicle_work/bench_params.h>
#include <vehicle_work/vehicle_params.h>

#include <planner_core/track_file.h>

#include "run_configure.h"
#include "run_main.h"
#include "sim_run.h"

namespace closed_loop
{
namespace
{
// Turns a command-line request into a setup, runs it and writes the request and its figures as one
// JSON line. main picks a function by setup name; the vehicle and bench ones fill in the
// controller, the car model and then the shared start, noise and limits, and stop at the first
// step that fails, leaving its message in *error. Only then does the simulation start. This
// constant is the parameter folder fixed at build time, to which each of the two adds its node's
// name.
const std::string kConfig = VEHICLE_WORK_CONFIG;

// The car's start on the track, its noise and the run's limits.
bool commonSide(const RunRequest& r, double default_seconds, CarSide* car, RunLimits* limits, std::string* error)
{
  // The checks run from cheap to specific, and each gives its own message; nothing is written to
  // car or limits until all have passed.
  const std::string not_a_track = PathPlanner::notATrackFileMessage(r.track);
  if (!not_a_track.empty())
  {
    *error = "--track " + not_a_track;
    return false;
  }
  if (!readable(r.track))
  {
    *error = "--track " + r.track + ": cannot be read";
    return false;
  }
  const std::vector<Point> points = readTrackPoints(r.track);
  // trackStart and TrackMeasure below need at least two points.
  if (points.size() < 2)
  {
    *error = "--track " + r.track + ": fewer than two points";
    return false;
  }
  // Laps are counted only on a closed track, so a lap limit on an open one would never end the
  // run.
  if (r.laps > 0 && !TrackMeasure(points).closed())
  {
    *error = "--laps: the track " + r.track + " is not closed (its last point is not its first)";
    return false;
  }
  const StartPose start = trackStart(points);
  car->x = start.x;
  car->y = start.y;
  car->yaw = start.yaw;
  // One number sets both spreads: a pose noise of 0.02 gives 0.02 for position and 0.02 for yaw.
  car->noise.position_stddev = r.pose_noise;
  car->noise.yaw_stddev = r.pose_noise;
  car->noise.seed = r.seed;
  // Zero or negative seconds mean the setup's default, so 0 with a default of 120 runs for at most
  // 120 s.
  limits->max_time_s = r.seconds > 0.0 ? r.seconds : default_seconds;
  limits->laps = r.laps;
  return true;
}

// Faults not requested keep their negative times, which mean not at all. If a name is given twice,
// the later one wins. The values are read by position, so the two intervals need two numbers and a
// push needs four: both times, then dx and dy.
VehicleFaults faultsOf(const RunRequest& r)
{
  VehicleFaults f;
  for (const FaultRequest& fault : r.faults)
  {
    const std::vector<double>& v = fault.values;
    if (fault.name == "pose_silent")
    {
      f.pose_silent_from_s = v[0];
      f.pose_silent_until_s = v[1];
    }
    else if (fault.name == "controller_dead")
    {
      f.controller_dead_from_s = v[0];
      f.controller_dead_until_s = v[1];
    }
    else if (fault.name == "push")
    {
      f.push_at_s = v[0];
      f.push_back_at_s = v[1];
      f.push_dx = v[2];
      f.push_dy = v[3];
    }
  }
  return f;
}

// With the speed profile: ideal_time_s (the ideal profile's time to the
// goal, racing_figures.h), driven_time_s (from the controller's start to the
// goal; null without it) and time_over_ideal (driven / ideal - 1; null).
void addRacingFigures(const VehicleSetup& s, const Figures& f, JsonLine* line)
{
  // NaN stands for a missing figure and carries through the division, so time_over_ideal is
  // missing whenever either time is.
  const double none = std::numeric_limits<double>::quiet_NaN();
  IdealDrive ideal;
  std::string why;
  const double ideal_s = idealDrive(s.track_file, s.controller, &ideal, &why) ? ideal.time_s : none;
  // goal_time_s counts from the start of the simulation, so the controller's start-up pause is
  // taken off. A goal at 40.5 s with a 0.5 s pause gives 40 s driven; against an ideal 32 s that
  // is 40 / 32 - 1 = 0.25.
  const double driven_s = f.goal_reached ? f.goal_time_s - s.limits.controller_start_s : none;
  line->add("ideal_time_s", ideal_s).add("driven_time_s", driven_s).add("time_over_ideal", driven_s / ideal_s - 1.0);
}

bool runVehicle(const RunRequest& r, JsonLine* line, std::string* error)
{
  VehicleSetup s;
  s.track_file = r.track;
  // The controller's model noise takes the same seed as the pose noise, so one number repeats the
  // whole run.
  auto seed = [&r](VehicleWork::VehicleConfig* c) { c->model_noise_seed = r.seed; };
  auto visit = [](VehicleWork::VehicleConfig* c, auto&& v) { VehicleWork::visitVehicleParams(c, v); };
  if (!configureController(r, kConfig + "/nmpc_vehicle_node", visit, seed, &s.controller, error) ||
      !carOf(r, &s.car_model, error) || !commonSide(r, 120.0, &s.car, &s.limits, error))
    return false;
  // Has to follow commonSide, which sets s.car from the track. It replaces the configured start
  // pose, so the controller and the car begin at the same place.
  s.controller.initial_x = s.car.x;
  s.controller.initial_y = s.car.y;
  s.controller.initial_yaw = s.car.yaw;
  s.faults = faultsOf(r);
  const Run run = runVehicleSetup(s);
  *line = requestJson(r, s.limits.max_time_s);
  addFigures(run.figures, line);
  // The ideal time comes from a speed profile, so the comparison is added only when the controller
  // drives with one.
  if (s.controller.speed_profile)
    addRacingFigures(s, run.figures, line);
  return true;
}

bool runBench(const RunRequest& r, JsonLine* line, std::string* error)
{
  BenchSetup s;
  s.track_file = r.track;
  auto no_seed = [](VehicleWork::BenchConfig*) {};
  auto visit = [](VehicleWork::BenchConfig* c, auto&& v) { VehicleWork::visitBenchParams(c, v); };
  if (!configureController(r, kConfig + "/nmpc_bench_node", visit, no_seed, &s.nmpc, error) ||
      !carOf(r, &s.car_model, error) || !commonSide(r, 120.0, &s.car, &s.limits, error))
    return false;
  // Pure pursuit makes the path that the NMPC follows, so a speed given for the run has to reach
  // its planner as well.
  if (r.speed_given)
    s.pursuit.v_target = r.speed;  // the path's speed too
  const Run run = runBenchSetup(s);
  *line = requestJson(r, s.limits.max_time_s);
  addFigures(run.figures, line);
  return true;
}
}  // namespace
}  // namespace closed_loop

int main(int argc, char** argv)
{
  using namespace closed_loop;
  return runMain(argc, argv,
                 [](const RunRequest& r, JsonLine* line, std::string* error)
                 {
                   // Any name other than sim and vehicle runs the bench.
                   if (r.setup == "sim")
                     return runSim(r, line, error);
                   return r.setup == "vehicle" ? runVehicle(r, line, error) : runBench(r, line, error);
                 });
}
