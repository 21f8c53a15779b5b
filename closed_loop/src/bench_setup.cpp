// The simulator bench at simulated time: the bench car publishes its pose at
// its rate; pure pursuit samples the reference path ahead of the car; the
// bench NMPC steers along it (or pure pursuit drives alone). The driving
// controller's goal ends the run; pure pursuit, once at its goal, stops
// publishing paths and the NMPC keeps the last one.

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include <closed_loop/vehicle_setups.h>
#include <node_common/bench_track_file.h>

#include "run_figures.h"
#include "schedule.h"
#include "stand_in_cars.h"

namespace closed_loop
{
namespace
{
// Steps one bench run as events on a simulated clock: the car, pure pursuit and, unless pure
// pursuit drives alone, the NMPC each have a periodic slot, and one loop dispatches whatever is
// due. A car tick hands its pose to the controllers, pure pursuit passes its path to the NMPC, and
// the driving controller's command goes back to the car. The recorder gathers samples, step times
// and the goal for the result. Each controller has its own planner, loaded with its own target
// speed; a failed load throws.
PathPlanner::Planner loadTrack(const std::string& file, double v_target)
{
  PathPlanner::Planner planner;
  if (!BenchTrack::loadTrackFile(file, v_target, &planner))
    throw std::runtime_error("cannot load the track " + file);
  return planner;
}

double microsSince(std::chrono::steady_clock::time_point begin)
{
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
}

class BenchRun
{
public:
  explicit BenchRun(const BenchSetup& s)
      : setup_(s),
        recorder_(s.track_file, 1.0, s.limits.on_track_distance_m),
        car_(s.car_model, s.car),
        pursuit_(s.pursuit, loadTrack(s.track_file, s.pursuit.v_target))
  {
    // nmpc_ stays null when pure pursuit drives alone; the ticks below test the pointer before
    // using it.
    if (!s.pursuit_drives)
      nmpc_ = std::make_unique<VehicleWork::BenchTick>(s.nmpc, loadTrack(s.track_file, s.nmpc.v_target));
  }

  Run run()
  {
    Schedule schedule;
    const int car = schedule.add(0.0, 1.0 / setup_.car.rate_hz);
    const int pursuit = schedule.add(setup_.limits.controller_start_s, 1.0 / setup_.pursuit.loop_rate);
    const int nmpc = schedule.add(setup_.limits.controller_start_s, 1.0 / setup_.nmpc.loop_rate);
    std::vector<int> due;
    double now = 0.0, last_car = 0.0;
    // Each controller tick overwrites done, and pure pursuit's result counts only when it drives.
    // Within one instant the NMPC therefore has to run after pure pursuit, whose false would
    // otherwise replace its true.
    bool done = false;
    while (!done && schedule.next(setup_.limits.max_time_s, &now, &due))
      for (int id : due)
      {
        if (id == car)
        {
          // The step is the time since the previous car tick: at 50 Hz the first tick, at t = 0,
          // gets dt = 0 and the next gets 0.02 s.
          carTick(now - last_car, now);
          last_car = now;
        }
        else if (id == pursuit && pursuit_running_)
          done = pursuitTick(now) && setup_.pursuit_drives;
        else if (id == nmpc && nmpc_)
          done = nmpcTick(now);
      }
    return recorder_.finish(now);
  }

private:
  void carTick(double dt, double now)
  {
    const PublishedPose p = car_.tick(dt, now);
    pursuit_.onPose(p.x, p.y, p.yaw, now);
    if (nmpc_)
      nmpc_->onPose(p.x, p.y, p.yaw, now);
  }

  // "/steering_angle" and "/velocity_command" carry float32.
  void command(double speed, double steer, double now)
  {
    // A pair counts once even if both values are non-finite, and it is still sent to the car.
    if (!std::isfinite(speed) || !std::isfinite(steer))
      recorder_.nonFinite();
    car_.onSpeed(static_cast<float>(speed), now);
    car_.onSteer(static_cast<float>(steer));
  }

  void sample(double now)
  {
    const vehicle_sim::DynamicCarState& s = car_.state();
    recorder_.sample({now, s.x, s.y, s.yaw, car_.command().speed, car_.command().steer, 0.0});
  }

  // True when pure pursuit reached its goal.
  bool pursuitTick(double now);
  bool nmpcTick(double now);

  // Held by reference, so the setup must outlive the run.
  const BenchSetup& setup_;
  RunRecorder recorder_;
  DynamicCarSide car_;
  VehicleWork::PursuitTick pursuit_;
  std::unique_ptr<VehicleWork::BenchTick> nmpc_;
  bool pursuit_running_ = true;
};

bool BenchRun::pursuitTick(double now)
{
  if (!pursuit_.poseComplete())
    return false;
  const auto begin = std::chrono::steady_clock::now();
  const VehicleWork::PursuitRecord rec = pursuit_.step(now);
  // Step times are kept for the driving controller only, so the figures do not mix the two.
  if (setup_.pursuit_drives)
    recorder_.controllerTime(microsSince(begin));
  if (!rec.has_trajectory)
    return false;
  if (rec.target_inside && nmpc_)
  {
    // The path handed over is the tail of the trajectory: with 10 points and published_from = 3,
    // the NMPC gets points 3 to 9.
    const std::vector<PathPlanner::PoseStamped>& t = pursuit_.trajectory();
    nmpc_->onPath(std::vector<PathPlanner::PoseStamped>(t.begin() + rec.published_from, t.end()), now);
  }
  if (setup_.pursuit_drives)
  {
    // When nothing was sent, the car keeps its previous command.
    if (rec.command == VehicleWork::PursuitRecord::Command::sent)
      command(rec.speed_command, rec.steer_command, now);
    if (rec.goal_reached)
    {
      // The stop comes before the sample, so the last trace point shows the zero command.
      command(0.0, 0.0, now);
      recorder_.goal(now);
    }
    sample(now);
  }
  // After the goal, run() skips this controller's later ticks.
  pursuit_running_ = !rec.goal_reached;
  return rec.goal_reached || recorder_.lapsDone(setup_.limits.laps);
}

bool BenchRun::nmpcTick(double now)
{
  if (!nmpc_->poseComplete())
    return false;
  const auto begin = std::chrono::steady_clock::now();
  const VehicleWork::BenchRecord rec = nmpc_->step(now);
  // Recorded before the track check, so a step without a track adds a time but no solver code,
  // command or sample.
  recorder_.controllerTime(microsSince(begin));
  if (!rec.has_track)
    return false;
  recorder_.solverStatus(rec.solver_code);
  command(rec.speed_command, rec.steer_command, now);
  if (rec.goal_reached)
  {
    command(0.0, 0.0, now);
    recorder_.goal(now);
  }
  sample(now);
  return rec.goal_reached || recorder_.lapsDone(setup_.limits.laps);
}
}  // namespace

Run runBenchSetup(const BenchSetup& setup)
{
  // Created before BenchRun, so what loading the tracks prints is silenced too.
  QuietStdout quiet(setup.limits.quiet);
  return BenchRun(setup).run();
}
}  // namespace closed_loop
