// The car's setup at simulated time with its safety stops on (the tracking
// profile's values: pose timeout 0.2 s, track error 1.0 m for more than 5
// ticks, relay command timeout 0.3 s), each fault early in a lap of
// test_c.txt where the built-in controller still tracks: the car's speed
// command is 0 within the stop's limit plus one tick, stays 0 while the
// fault lasts, and comes back once the input is back. Without the stops the
// same faults leave the car driving.
#include <closed_loop/vehicle_setups.h>

#include "run_test_support.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace closed_loop_test;
using closed_loop::TracePoint;

constexpr double kTick = 0.02;  // controller, car and relay watchdog
constexpr double kFaultAt = 6.0, kFaultEnd = 8.0;

closed_loop::VehicleSetup setupWithStops(bool stops)
{
  closed_loop::VehicleSetup s;
  s.track_file = kTestC;
  s.limits.max_time_s = 11.0;
  if (stops)
  {
    s.controller.safety.pose_timeout = 0.2;
    s.controller.safety.max_track_error = 1.0;
    s.controller.safety.track_error_ticks = 5;
    s.controller.safety.max_unsolved_ticks = 5;
    s.relay.command_timeout_s = 0.3;
  }
  return s;
}

// The first trace time at or after t0 with speed command 0 (-1: none).
double firstStop(const closed_loop::Run& r, double t0)
{
  for (const TracePoint& p : r.trace)
    if (p.t >= t0 && p.speed_command == 0.0)
      return p.t;
  return -1.0;
}

// The trace points in [t0, t1) whose speed command is not 0.
int moving(const closed_loop::Run& r, double t0, double t1)
{
  int n = 0;
  for (const TracePoint& p : r.trace)
    if (p.t >= t0 && p.t < t1 && p.speed_command != 0.0)
      ++n;
  return n;
}

// The car drives again: speed command back within `within` s after t0.
bool drivesAgain(const closed_loop::Run& r, double t0, double within)
{
  for (const TracePoint& p : r.trace)
    if (p.t >= t0 && p.t < t0 + within && p.speed_command > 0.0)
      return true;
  return false;
}

// The time of the last pose the car published before `t` (every tick of its
// 50 Hz from 0).
double lastPoseBefore(double t)
{
  return std::ceil(t / kTick - 1e-9) * kTick - kTick;
}

TEST(VehicleSafetyStops, PoseSourceSilentStopsTheCarUntilThePoseIsBack)
{
  InScratchDirectory scratch;
  for (bool stops : {false, true})
  {
    SCOPED_TRACE(stops ? "stops on" : "stops off");
    closed_loop::VehicleSetup s = setupWithStops(stops);
    s.faults.pose_silent_from_s = kFaultAt;
    s.faults.pose_silent_until_s = kFaultEnd;
    const closed_loop::Run r = closed_loop::runVehicleSetup(s);
    print("pose silent", kTestC, r);
    if (!stops)
    {
      EXPECT_EQ(firstStop(r, kFaultAt), -1.0) << "built in, the node drives on its own model";
      continue;
    }
    const double stop = firstStop(r, kFaultAt);
    ASSERT_GT(stop, 0.0);
    EXPECT_LE(stop - lastPoseBefore(kFaultAt), 0.2 + kTick + 1e-9);
    EXPECT_GE(stop - lastPoseBefore(kFaultAt), 0.2 - 1e-9);
    EXPECT_EQ(moving(r, stop, kFaultEnd), 0) << "a command moved the car without a pose";
    EXPECT_TRUE(drivesAgain(r, kFaultEnd, 0.1));
    EXPECT_EQ(r.figures.non_finite_commands, 0);
  }
}

TEST(VehicleSafetyStops, CarPushedOffTheTrackStopsUntilItIsBack)
{
  InScratchDirectory scratch;
  for (bool stops : {false, true})
  {
    SCOPED_TRACE(stops ? "stops on" : "stops off");
    closed_loop::VehicleSetup s = setupWithStops(stops);
    // 1.5 m to the left of the car's heading where it is at the push.
    const closed_loop::Run before = closed_loop::runVehicleSetup(
        [&]
        {
          closed_loop::VehicleSetup b = s;
          b.limits.max_time_s = kFaultAt;
          return b;
        }());
    ASSERT_FALSE(before.trace.empty());
    const TracePoint& at = before.trace.back();
    ASSERT_LT(at.distance, 0.6) << "the car tracks before the push";
    s.faults.push_at_s = kFaultAt;
    s.faults.push_back_at_s = kFaultEnd;
    s.faults.push_dx = -1.5 * std::sin(at.yaw);
    s.faults.push_dy = 1.5 * std::cos(at.yaw);
    const closed_loop::Run r = closed_loop::runVehicleSetup(s);
    print("pushed", kTestC, r);
    if (!stops)
    {
      EXPECT_EQ(firstStop(r, kFaultAt), -1.0);
      continue;
    }
    const double stop = firstStop(r, kFaultAt);
    ASSERT_GT(stop, 0.0);
    // The pose after the push reaches the controller at its next tick; more
    // than 5 ticks off brings the stop on the 6th.
    EXPECT_LE(stop - kFaultAt, 6 * kTick + kTick + 1e-9);
    EXPECT_EQ(moving(r, stop, kFaultEnd), 0) << "a command moved the car while it was off the track";
    EXPECT_TRUE(drivesAgain(r, kFaultEnd, 0.1));
  }
}

TEST(VehicleSafetyStops, DeadControllerStopsTheCarThroughTheRelay)
{
  InScratchDirectory scratch;
  for (bool stops : {false, true})
  {
    SCOPED_TRACE(stops ? "stops on" : "stops off");
    closed_loop::VehicleSetup s = setupWithStops(stops);
    s.faults.controller_dead_from_s = kFaultAt;
    s.faults.controller_dead_until_s = kFaultEnd;
    const closed_loop::Run r = closed_loop::runVehicleSetup(s);
    print("controller dead", kTestC, r);
    if (!stops)
    {
      EXPECT_EQ(firstStop(r, kFaultAt), -1.0) << "built in, the relay keeps the car's last command";
      continue;
    }
    const double stop = firstStop(r, kFaultAt);
    ASSERT_GT(stop, 0.0);
    const double last_command = kFaultAt - kTick;  // the controller's last tick
    EXPECT_LE(stop - last_command, 0.3 + kTick + 1e-9);
    EXPECT_GE(stop - last_command, 0.3 - 1e-9);
    EXPECT_EQ(moving(r, stop, kFaultEnd), 0) << "the car's speed command came back without a controller";
    EXPECT_TRUE(drivesAgain(r, kFaultEnd, 0.1));
  }
}
}  // namespace
