/*
 * Carries out one run of the simulator setup, from request to JSON line. Everything that can be
 * refused is checked first: car options, controller parameters, then the track. Only then are
 * noise and limits set and the run started, so *line is untouched on a refusal.
 */
#include "sim_run.h"

#include <car_model/sim_params.h>
#include <closed_loop/sim_setup.h>
#include <closed_loop/track_measure.h>

#include "run_configure.h"
#include "run_output.h"

namespace closed_loop
{
namespace
{
const std::string kConfig = CAR_MODEL_CONFIG;
}  // namespace

bool runSim(const RunRequest& r, JsonLine* line, std::string* error)
{
  if (r.car != "default" || !r.car_sets.empty())
  {
    *error = "--car: the simulator setup drives the kinematic car, which has no variants";
    return false;
  }
  SimSetup s;
  s.track_file = r.track;
  // This setup changes nothing between the profile and the command line's values, so the seed step
  // is empty.
  auto no_seed = [](SimControl::SimConfig*) {};
  auto visit = [](SimControl::SimConfig* c, auto&& v) { SimControl::visitSimParams(c, v); };
  if (!configureController(r, kConfig + "/mpc_sim_node", visit, no_seed, &s.controller, error))
    return false;
  // readable comes first so that a FIFO given as the track is never opened.
  if (!readable(r.track) || readTrackPoints(r.track).size() < 2)
  {
    *error = "--track " + r.track + ": cannot be read, or fewer than two points";
    return false;
  }
  // Laps are counted only on a closed track, so on an open one the limit could never be met.
  if (r.laps > 0 && !TrackMeasure(readTrackPoints(r.track)).closed())
  {
    *error = "--laps: the track " + r.track + " is not closed (its last point is not its first)";
    return false;
  }
  s.car.noise.position_stddev = r.pose_noise;
  s.car.noise.yaw_stddev = r.pose_noise;
  s.car.noise.seed = r.seed;
  // Zero keeps the limit SimSetup came with, and the JSON line reports whichever holds.
  if (r.seconds > 0.0)
    s.limits.max_time_s = r.seconds;
  s.limits.laps = r.laps;
  const Run run = runSimSetup(s);
  *line = requestJson(r, s.limits.max_time_s);
  addFigures(run.figures, line);
  return true;
}
}  // namespace closed_loop
