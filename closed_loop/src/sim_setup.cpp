// The simulator setup at simulated time: the MPC node resets the car onto the
// track at its start, the car publishes "car_state" at its rate, the MPC
// answers at its loop rate on "cmd_vel". The run has no goal.

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <closed_loop/sim_setup.h>

#include "run_figures.h"
#include "schedule.h"
#include "stand_in_cars.h"

namespace closed_loop
{
namespace
{
// Maps the car's published fields onto the controller's reading one for one; nothing is converted,
// so both sides must agree on units and on the frame of the velocities.
SimControl::CarReading carReading(const CarStateMessage& m)
{
  return SimControl::CarReading{m.x, m.y, m.v_x, m.v_y, m.phi};
}

PathPlanner::Planner loadTrack(const std::string& file, double scale)
{
  PathPlanner::Planner planner;
  const bool loaded = planner.loadPath(file, scale);
  // The refusal is looked at before the load result, so that its own text reaches the user when
  // there is one; the general message covers what is left, including a track with fewer than two
  // way-points.
  const std::string refusal = PathPlanner::trackRefusal(file, planner.load_report_);
  if (!refusal.empty())
    throw std::runtime_error(refusal);
  if (!loaded || planner.waypoints_.size() < 2)
    throw std::runtime_error("cannot load the track " + file);
  return planner;
}

class SimRun
{
public:
  explicit SimRun(const SimSetup& s)
      : setup_(s),
        recorder_(s.track_file, s.controller.track_scale, s.limits.on_track_distance_m),
        car_(s.car_model, s.car),
        tick_(s.controller, loadTrack(s.track_file, s.controller.track_scale))
  {
  }

  Run run()
  {
    // The node resets the car before its first tick; the reset publishes.
    const PathPlanner::PoseStamped start = tick_.resetPose();
    // This overrides the pose the car was built with from setup_.car: the controller decides where
    // the run starts.
    car_.reset(start.x, start.y, start.yaw);
    // Handing over a reading before the schedule starts gives the first controller step a car
    // state even when controller_start_s is 0.
    tick_.onCarState(carReading(car_.reading()), 0.0);
    Schedule schedule;
    const int car = schedule.add(0.0, 1.0 / setup_.car.rate_hz);
    const int controller = schedule.add(setup_.limits.controller_start_s, 1.0 / setup_.controller.loop_rate);
    std::vector<int> due;
    double now = 0.0, last_car = 0.0;
    // The laps are checked between instants, so tasks due together all run before the loop ends.
    while (!recorder_.lapsDone(setup_.limits.laps) && schedule.next(setup_.limits.max_time_s, &now, &due))
      for (int id : due)
      {
        if (id == car)
        {
          // The step covers the time since the car's previous tick; a first tick at time 0
          // therefore has a length of 0.
          tick_.onCarState(carReading(car_.tick(now - last_car, now)), now);
          last_car = now;
        }
        else if (id == controller)
          controllerTick(now);
      }
    return recorder_.finish(now);
  }

private:
  void controllerTick(double now)
  {
    // This is wall-clock time around the step alone. Simulated time stands still meanwhile, so a
    // slow solve is recorded but does not delay its command.
    const auto begin = std::chrono::steady_clock::now();
    const SimControl::SimRecord rec = tick_.step(now);
    recorder_.controllerTime(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    if (!std::isfinite(rec.accel_command) || !std::isfinite(rec.steer_command))
      recorder_.nonFinite();
    recorder_.solverStatus(rec.answer.error_code);
    car_.onCommand(rec.accel_command, rec.steer_command, now);
    const vehicle_sim::KinematicCarState& s = car_.state();
    // The trace takes the car's true state, without pose noise, and the command the car holds,
    // which differs from the one in rec when onCommand refused it.
    recorder_.sample({now, s.x, s.y, s.yaw, car_.command().accel, car_.command().steer, 0.0});
  }

  const SimSetup& setup_;
  RunRecorder recorder_;
  KinematicCarSide car_;
  SimControl::SimTick tick_;
};
}  // namespace

Run runSimSetup(const SimSetup& setup)
{
  // Declared before SimRun is built, so it also covers the loading of the track and lasts until
  // the run is over.
  QuietStdout quiet(setup.limits.quiet);
  return SimRun(setup).run();
}
}  // namespace closed_loop
