// The car's setup at simulated time: the car publishes its pose at its rate,
// the status node estimates speed and steering from it every 0.1 s, the
// on-vehicle tick answers at its loop rate, and the relay turns each desired
// status into the car's two commands at once.

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <closed_loop/vehicle_setups.h>

#include "run_figures.h"
#include "schedule.h"
#include "stand_in_cars.h"

namespace closed_loop
{
namespace
{
// Runs the car, the status estimate, the controller and the relay on one schedule. Poses go from
// the car to the status node and the controller, the status figures go to the controller, and its
// answer returns to the car through the relay. The recorder sees the car's true state after each
// controller tick.
class VehicleRun
{
public:
  explicit VehicleRun(const VehicleSetup& s)
      : setup_(s),
        recorder_(s.track_file, 1.0, s.limits.on_track_distance_m),
        status_(s.status),
        relay_(s.relay),
        car_(s.car_model, s.car)
  {
    // The node's own rule for its track.
    PathPlanner::Planner planner;
    // Filled by the loader when it refuses the track, and passed on as the exception's text.
    std::string refusal;
    if (VehicleWork::loadVehicleTrack(s.track_file, &planner, s.controller.resample_spacing, s.controller.drive_loops,
                                      &refusal) != VehicleWork::TrackLoad::ok)
      throw std::runtime_error(refusal);
    // Quiet, the solver's log would go nowhere: spare the time it takes (its
    // output is all it changes).
    VehicleWork::VehicleConfig controller = s.controller;
    if (s.limits.quiet)
      controller.solver.verbose = false;
    // The tick is built here and not in the initialiser list because it takes over a planner that
    // must be loaded first.
    tick_ = std::make_unique<VehicleWork::VehicleTick>(controller, std::move(planner));
    if (!tick_->problem().empty())
      throw std::runtime_error(s.track_file + ": " + tick_->problem());
  }

  Run run()
  {
    Schedule schedule;
    const int car = schedule.add(0.0, 1.0 / setup_.car.rate_hz);
    // The first estimate is due one period in, after the car's first pose at time 0.
    const int status = schedule.add(setup_.status.period_s, setup_.status.period_s);
    const int controller = schedule.add(setup_.limits.controller_start_s, 1.0 / setup_.controller.loop_rate);
    // Without a command timeout there is no watchdog task, and -1 stands in for its id; the relay
    // is then stepped from controllerTick() alone.
    const int watchdog = setup_.relay.command_timeout_s > 0.0 ? schedule.add(0.0, setup_.relay.watchdog_period_s) : -1;
    std::vector<int> due;
    double now = 0.0, last_car = 0.0;
    bool done = false;
    // done is looked at between instants, so tasks due together with the last controller tick
    // still run.
    while (!done && schedule.next(setup_.limits.max_time_s, &now, &due))
      for (int id : due)
      {
        if (id == car)
        {
          carTick(now - last_car, now);
          last_car = now;
          // Pushing after the tick means that the pose just published does not show the push; the
          // next one does.
          pushes(now);
        }
        else if (id == status)
          statusTick(now);
        else if (id == controller)
          done = controllerTick(now);
        else if (id == watchdog)
          relayed(relay_.step(now), now);
      }
    return recorder_.finish(now);
  }

private:
  // The window includes its start and excludes its end: from 2 until 3 holds at 2.0 but not at
  // 3.0. A negative start switches the fault off.
  static bool within(double now, double from, double until) { return from >= 0.0 && now >= from && now < until; }

  void pushes(double now)
  {
    const VehicleFaults& f = setup_.faults;
    // The flag makes the push happen once, and >= catches a time that falls between ticks: with a
    // tick every 0.02 s, a push at 1.01 s happens at 1.02 s.
    if (f.push_at_s >= 0.0 && !pushed_ && now >= f.push_at_s)
    {
      car_.push(f.push_dx, f.push_dy);
      pushed_ = true;
    }
    // The way back needs the push to have happened, so a return time set without a push does
    // nothing.
    if (f.push_back_at_s >= 0.0 && pushed_ && !pushed_back_ && now >= f.push_back_at_s)
    {
      car_.push(-f.push_dx, -f.push_dy);
      pushed_back_ = true;
    }
  }

  void carTick(double dt, double now)
  {
    const PublishedPose p = car_.tick(dt, now);
    // The car has already moved by now; only its pose is held back, from the status node and the
    // controller alike. The status node still ticks and reports during the silence.
    if (within(now, setup_.faults.pose_silent_from_s, setup_.faults.pose_silent_until_s))
      return;
    status_.onPoseX(p.x, now);
    status_.onPoseY(p.y, now);
    status_.onPoseYaw(p.yaw, now);
    tick_->onPose(p.x, p.y, p.yaw, now);
  }

  void statusTick(double now)
  {
    const brisko_status::StatusRecord& rec = status_.step(now);
    // "/vehicle_speed" and "/vehicle_angle" carry the figures as float32.
    tick_->onSpeedFeedback(static_cast<float>(rec.speed), now);
    tick_->onSteeringFeedback(static_cast<float>(rec.angle_deg), now);
  }

  bool controllerTick(double now)
  {
    // While the controller is dead the relay gets no new status, and only the watchdog can still
    // step it. The sample is taken all the same, so the trace has no gap.
    if (within(now, setup_.faults.controller_dead_from_s, setup_.faults.controller_dead_until_s))
    {
      sample(now);
      return false;
    }
    const auto begin = std::chrono::steady_clock::now();
    const VehicleWork::VehicleRecord rec = tick_->step(now);
    recorder_.controllerTime(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    if (!std::isfinite(rec.speed_command) || !std::isfinite(rec.steer_deg))
      recorder_.nonFinite();
    recorder_.solverStatus(rec.solver_code);
    if (rec.safety.any(rec.safety.began))
      recorder_.safetyStopBegan();
    // The status is handed in and the relay stepped at the same instant, so the command reaches
    // the car without waiting for a watchdog tick. Steering goes in as degrees and comes out as
    // radians.
    relay_.onDesiredStatus(rec.speed_command, rec.steer_deg, now);
    relayed(relay_.step(now), now);
    if (rec.goal_reached)
    {
      // Zeros follow the tick's own command at the goal, before the sample below, so the trace can
      // end with the stop.
      relay_.onDesiredStatus(0.0, 0.0, now);
      relayed(relay_.step(now), now);
      recorder_.goal(now);
    }
    sample(now);
    // Finishing the laps also ends the run, but without a goal time: goal() is called on
    // goal_reached alone.
    return rec.goal_reached || recorder_.lapsDone(setup_.limits.laps);
  }

  void sample(double now)
  {
    const vehicle_sim::DynamicCarState& s = car_.state();
    recorder_.sample({now, s.x, s.y, s.yaw, car_.command().speed, car_.command().steer, 0.0});
  }

  // Relayed passes on both values, Stopped sets the speed to zero and leaves the steering as it
  // is, and other records send nothing, so the car's own timeout keeps running.
  void relayed(const control_deliver::RelayRecord& rec, double now)
  {
    if (rec.kind == control_deliver::RelayRecord::Kind::Relayed)
    {
      car_.onSpeed(rec.speed, now);
      car_.onSteer(rec.steer_rad);
    }
    else if (rec.kind == control_deliver::RelayRecord::Kind::Stopped)
      car_.onSpeed(0.0, now);
  }

  // Held by reference, so the caller's setup must outlive this object; runVehicleSetup() meets
  // this by finishing the run before it returns.
  const VehicleSetup& setup_;
  RunRecorder recorder_;
  brisko_status::StatusTick status_;
  control_deliver::RelayTick relay_;
  DynamicCarSide car_;
  std::unique_ptr<VehicleWork::VehicleTick> tick_;
  bool pushed_ = false, pushed_back_ = false;
};
}  // namespace

Run runVehicleSetup(const VehicleSetup& setup)
{
  // In place before VehicleRun is built, so output from loading the track is covered as well as
  // the run.
  QuietStdout quiet(setup.limits.quiet);
  return VehicleRun(setup).run();
}
}  // namespace closed_loop
