// The simulator setup's lap at simulated time: the simulator MPC node's tick
// (SimControl::SimTick) and the kinematic car model stepped together in
// one process at the rates of sim.launch (the car's state every 10 ms, a
// control tick every 20 ms reading the newest state, its command held until
// the next tick), on racetrack01.txt scaled as the launch file does, from the
// start pose the node asks the simulator for, for as long as one lap takes
// at the node's 2 m/s. Deterministic: no noise, no clock.
//
// Asserted: the reference never collapses or jumps (its first pose within
// 0.1 m of the car and its poses spread over most of their 0.76 m on every
// tick), the car stays within 0.05 m of the track, and the steering moves
// per tick stay as small after the first 180 s as before them (the lap
// crosses the track's join at about 187 s). The figures are printed.
//
// The sanitizer build runs this about twenty times slower (the QP solves):
// there it drives the stretch across the join only, from rest 80 m before
// the end of the track, for 60 s, split at 36 s (the join comes at ~40 s).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include <perf_support/silenced_output.h>
#include <vehicle_sim/kinematic_car.h>

#include "sim_tick.h"

namespace
{
const double kTrackScale = 0.0025;
const double kCarStep = 0.01;      // s, the car simulator's rate of 100 Hz
const double kControlTick = 0.02;  // s, the node's 50 Hz
const double kSpeed = 2.0;         // m/s, the node's reference speed
#ifdef LAP_ACROSS_THE_JOIN_ONLY
const double kStartBeforeEnd = 80.0;  // m along the track; 0: where the node starts the car
const double kDrivingSeconds = 60.0;  // 0: one lap
const double kSplitTime = 36.0;       // s, before the join
#else
const double kStartBeforeEnd = 0.0;
const double kDrivingSeconds = 0.0;
const double kSplitTime = 180.0;
#endif

// Distance from a position to the track, measured on a dense polyline of the
// planner's spline (chords short enough to sag well under 1 mm), near the
// previous answer once it is known.
class TrackDistance
{
public:
  explicit TrackDistance(const PathPlanner::Planner& planner)
  {
    const int per_piece = 200;
    const int samples = static_cast<int>(planner.spline_max_t_) * per_piece;
    for (int k = 0; k <= samples; ++k)
    {
      const double t = planner.spline_max_t_ * k / samples;
      x_.push_back(planner.spline_x_(t));
      y_.push_back(planner.spline_y_(t));
    }
  }
  double operator()(double x, double y)
  {
    const std::size_t n = x_.size() - 1;  // segments
    const std::size_t window = 400;
    double best = INFINITY;
    std::size_t best_k = last_;
    const bool everywhere = !known_;
    for (std::size_t j = 0; j < (everywhere ? n : 2 * window + 1); ++j)
    {
      const std::size_t k = everywhere ? j : (last_ + n - window + j) % n;  // the track is a loop
      const double d = segmentDistance(k, x, y);
      if (d < best)
        best = d, best_k = k;
    }
    last_ = best_k;
    known_ = true;
    return best;
  }

private:
  double segmentDistance(std::size_t k, double x, double y) const
  {
    const double ax = x_[k], ay = y_[k], bx = x_[k + 1] - ax, by = y_[k + 1] - ay;
    const double len2 = bx * bx + by * by;
    const double u = len2 > 0.0 ? std::clamp(((x - ax) * bx + (y - ay) * by) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(x - ax - u * bx, y - ay - u * by);
  }
  std::vector<double> x_, y_;
  std::size_t last_ = 0;
  bool known_ = false;
};

struct SteeringMoves
{
  double sum_squares = 0.0, largest = 0.0;
  int count = 0;
  void add(double move)
  {
    sum_squares += move * move;
    largest = std::max(largest, std::abs(move));
    ++count;
  }
  double rms() const { return count > 0 ? std::sqrt(sum_squares / count) : 0.0; }
};

struct LapFigures
{
  double largest_distance = 0.0, distance_squares = 0.0;
  double largest_first_pose = 0.0, shortest_reference = INFINITY;
  int ticks = 0, far_first_pose = 0, collapsed = 0, refused = 0;
  SteeringMoves before, after;  // before and after kSplitTime
};

SimControl::CarReading reading(const vehicle_sim::KinematicCarParams& params, const vehicle_sim::KinematicCarState& s)
{
  const vehicle_sim::BodyVelocity body = vehicle_sim::bodyVelocity(params, s);
  return SimControl::CarReading{s.x, s.y, body.v_x, body.v_y, s.yaw};
}

double referenceLength(const std::vector<PathPlanner::PoseStamped>& track)
{
  double length = 0.0;
  for (std::size_t i = 1; i < track.size(); ++i)
    length += std::hypot(track[i].x - track[i - 1].x, track[i].y - track[i - 1].y);
  return length;
}
}  // namespace

TEST(SimLapAtSimulatedTime, RacetrackLapStaysOnTheTrackWithoutACollapsedReference)
{
  PathPlanner::Planner planner;
  ASSERT_TRUE(planner.loadPath(SHIPPED_TRACK, kTrackScale));
  const double track_length = planner.lengthOfSpline(0.0, planner.spline_max_t_);
  const double lap_seconds = kDrivingSeconds > 0.0 ? kDrivingSeconds : track_length / kSpeed;
  TrackDistance distance(planner);
  const SimControl::SimConfig config;  // the built-in constants, 2 m/s
  ASSERT_EQ(kSpeed, config.reference.velocity);
  ASSERT_EQ(kTrackScale, config.track_scale);
  ASSERT_EQ(1.0 / kControlTick, config.loop_rate);
  SimControl::SimTick tick(config, planner);

  // The node's start: the track point nearest the origin, at rest.
  PathPlanner::PoseStamped start = tick.resetPose();
  if (kStartBeforeEnd > 0.0)
  {
    const double t = planner.pointWithFixedDistance(0.0, track_length - kStartBeforeEnd, 1e-10);
    start = PathPlanner::PoseStamped{planner.spline_x_(t), planner.spline_y_(t),
                                     std::atan2(planner.spline_y_.derivative(t), planner.spline_x_.derivative(t)), 0.0,
                                     0.0};
  }
  const vehicle_sim::KinematicCarParams params;
  vehicle_sim::KinematicCarState car;
  car.x = start.x;
  car.y = start.y;
  car.yaw = start.yaw;

  const MPC::Parameters& horizon = config.controller.parameters;
  const double full_reference = kSpeed * (horizon.pred_horizon - 2) * horizon.dt;  // 0.76 m
  double last_steer = 0.0;
  LapFigures f;
  const int ticks = static_cast<int>(lap_seconds / kControlTick);
  {
    perf_support::SilencedOutput quiet(
        perf_support::SilencedOutput::Streams::kStdoutAndStderr);  // the solver reports every solve on standard output
    for (int k = 0; k < ticks; ++k)
    {
      const double time = k * kControlTick;
      const SimControl::CarReading now = reading(params, car);
      ASSERT_TRUE(tick.onCarState(now, time));
      const SimControl::SimRecord rec = tick.step(time);
      f.refused += rec.answered ? 0 : 1;
      (time < kSplitTime ? f.before : f.after).add(rec.steer_command - last_steer);
      last_steer = rec.steer_command;
      const std::vector<PathPlanner::PoseStamped>& track = tick.track();
      const double first_pose = track.empty() ? INFINITY : std::hypot(track[0].x - now.x, track[0].y - now.y);
      f.largest_first_pose = std::max(f.largest_first_pose, first_pose);
      f.far_first_pose += first_pose > 0.1 ? 1 : 0;
      f.shortest_reference = std::min(f.shortest_reference, referenceLength(track));
      f.collapsed += referenceLength(track) < 0.9 * full_reference ? 1 : 0;
      const double d = distance(car.x, car.y);
      f.largest_distance = std::max(f.largest_distance, d);
      f.distance_squares += d * d;
      ++f.ticks;
      vehicle_sim::AccelCommand command;
      command.accel = rec.accel_command;
      command.steer = rec.steer_command;
      for (double held = 0.0; held < kControlTick - 1e-9; held += kCarStep)
        ASSERT_TRUE(vehicle_sim::stepKinematicCar(params, command, kCarStep, &car));
    }
  }
  std::printf(
      "drive of %.1f s (%d ticks): largest distance %.4f m, RMS %.4f m; first pose at most %.4f m from the "
      "car (%d ticks over 0.1 m); shortest reference %.3f m (%d ticks under 90%% of %.2f m); steering move "
      "per tick RMS %.5f / largest %.5f rad before %.0f s, %.5f / %.5f after; %d answers refused\n",
      lap_seconds, f.ticks, f.largest_distance, std::sqrt(f.distance_squares / f.ticks), f.largest_first_pose,
      f.far_first_pose, f.shortest_reference, f.collapsed, full_reference, f.before.rms(), f.before.largest, kSplitTime,
      f.after.rms(), f.after.largest, f.refused);
  EXPECT_EQ(0, f.far_first_pose);
  EXPECT_EQ(0, f.collapsed);
  EXPECT_LE(f.largest_distance, 0.05);
  EXPECT_EQ(0, f.refused);
  EXPECT_LE(f.after.largest, 1.25 * f.before.largest);
  EXPECT_LE(f.after.rms(), 3.0 * f.before.rms());
}
