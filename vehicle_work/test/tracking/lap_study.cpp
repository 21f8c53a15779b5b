/*
 * Drives a simulated car along a track with the vehicle tick in the loop and measures how closely
 * it keeps to the line. In driveLap each pass moves the car with the last relayed command,
 * measures its true distance to the track, then gives a noisy pose to the tick and the status
 * estimate. The tick's answer goes through the relay to become the command of the next pass. The
 * track file is read twice, by readPolyline for measuring and by the planner for driving.
 */
#include "lap_study.h"

#include <cmath>
#include <fstream>
#include <limits>

#include <brisko_status/status_tick.h>
#include <control_deliver/relay_tick.h>
#include <qp_layer/controller_common.h>
#include <vehicle_sim/dynamic_car.h>
#include <vehicle_sim/pose_noise.h>

namespace LapStudy
{
namespace
{
constexpr double kLeaveDistance = 0.3;
constexpr int kTicksPerStatus = 5;  // the status node's 10 Hz against the tick's 50 Hz

struct Polyline
{
  // s is the arc length up to each point: (0,0), (3,4), (3,6) give 0, 5, 7. The three vectors
  // share their indices.
  std::vector<double> x, y, s;
};

Polyline readPolyline(const std::string& file)
{
  Polyline p;
  std::ifstream in(file);
  double a, b;
  // Reading ends at the first pair that does not parse, so a comma-separated file yields no points
  // here.
  while (in >> a >> b)
  {
    p.s.push_back(p.x.empty() ? 0.0 : p.s.back() + std::hypot(a - p.x.back(), b - p.y.back()));
    p.x.push_back(a);
    p.y.push_back(b);
  }
  return p;
}

// Distance to the polyline and arc length of the nearest point.
void nearest(const Polyline& p, double x, double y, double* dist, double* s)
{
  *dist = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < p.x.size(); ++i)
  {
    const double ux = p.x[i + 1] - p.x[i], uy = p.y[i + 1] - p.y[i];
    const double len_sq = ux * ux + uy * uy;
    // Foot of the perpendicular as a fraction of the segment. A repeated track point makes a
    // zero-length segment, where 0 avoids the division. For (0,0) to (2,0), x = 3 gives 1.5,
    // clamped below to the end point.
    double u = len_sq > 0 ? ((x - p.x[i]) * ux + (y - p.y[i]) * uy) / len_sq : 0.0;
    u = std::fmin(std::fmax(u, 0.0), 1.0);
    const double d = std::hypot(x - p.x[i] - u * ux, y - p.y[i] - u * uy);
    if (d < *dist)
    {
      *dist = d;
      *s = p.s[i] + u * (p.s[i + 1] - p.s[i]);
    }
  }
}

}  // namespace

VehicleWork::VehicleConfig builtinConfig(double v_target)
{
  VehicleWork::VehicleConfig c;
  c.v_target = v_target;
  return c;
}

VehicleWork::VehicleConfig trackingConfig(double v_target)
{
  VehicleWork::VehicleConfig c = builtinConfig(v_target);
  c.passes = 1;
  c.reference_at_model_speed = true;
  c.anchor_at_previous_command = true;
  c.goal.goal_distance = 0.5;
  c.solver.verbose = false;
  c.nmpc_options.discretisation = NMPC::Discretisation::kZeroOrderHold;
  c.nmpc_options.linearisation = NMPC::Linearisation::kSteadyCornering;
  c.nmpc_options.model = NMPC::PredictionModel::kKinematic;
  c.nmpc_options.steady_state_references = true;
  c.nmpc_options.steer_change_cost = true;
  c.nmpc_options.w_steer_change = 200.0;
  c.controller.weights.w_lateral_error = 5000.0;
  c.controller.weights.w_steer = 50.0;
  return c;
}

LapResult driveLap(const std::string& track_file, VehicleWork::VehicleConfig config, double pose_noise,
                   double yaw_noise, unsigned seed, double max_seconds)
{
  LapResult result;
  const Polyline line = readPolyline(track_file);
  PathPlanner::Planner planner;
  // The start heading needs two points. A refused track returns the defaults, in which all_finite
  // is true, so callers have to look at goal.
  if (line.x.size() < 2 || VehicleWork::loadVehicleTrack(track_file, &planner) != VehicleWork::TrackLoad::ok)
    return result;
  vehicle_sim::DynamicCarState car;
  car.x = line.x[0];
  car.y = line.y[0];
  car.yaw = std::atan2(line.y[1] - line.y[0], line.x[1] - line.x[0]);
  // config is the function's own copy; the start pose must be in it before the tick is built from
  // it.
  config.initial_x = car.x;
  config.initial_y = car.y;
  config.initial_yaw = car.yaw;
  VehicleWork::VehicleTick tick(config, planner);
  const vehicle_sim::DynamicCarParams car_params;
  vehicle_sim::PoseNoise noise({pose_noise, yaw_noise, seed});
  vehicle_sim::DrivingCommand command;
  brisko_status::StatusTick status;
  control_deliver::RelayTick relay;
  const double dt = config.tick_dt;

  double sum_sq = 0.0, progress = 0.0;
  bool left = false;
  int ticks = 0;
  ControllerCommon::SilencedStdout quiet;
  for (; ticks * dt < max_seconds; ++ticks)
  {
    vehicle_sim::stepDynamicCar(car_params, command, dt, &car);
    double dist = 0, s = 0;
    nearest(line, car.x, car.y, &dist, &s);
    sum_sq += dist * dist;
    result.largest = std::fmax(result.largest, dist);
    left = left || dist > kLeaveDistance;
    // The 0.5 m window stops the nearest point from jumping to another stretch that passes close
    // by: with progress at 3.0, an s of 3.4 counts and 7.0 does not. Once left is set, progress
    // stays frozen.
    if (!left && s > progress && s < progress + 0.5)
      progress = s;
    const vehicle_sim::PoseOffset n = noise.sample();
    const double t = (ticks + 1) * dt;
    const double x = car.x + n.dx, y = car.y + n.dy, yaw = car.yaw + n.dyaw;
    tick.onPose(x, y, yaw, t);
    status.onPoseX(x, t);
    status.onPoseY(y, t);
    status.onPoseYaw(yaw, t);
    if (ticks % kTicksPerStatus == 0)
    {
      const brisko_status::StatusRecord& st = status.step(t);
      tick.onSpeedFeedback(st.speed, t);
      tick.onSteeringFeedback(st.angle_deg, t);
    }
    const VehicleWork::VehicleRecord rec = tick.step(t);
    result.ctrl_us.push_back(rec.log.t_ctrl * 1e6);
    result.all_finite = result.all_finite && std::isfinite(rec.steer_deg) && std::isfinite(rec.speed_command);
    if (rec.goal_reached)
    {
      result.goal = true;
      break;
    }
    relay.onDesiredStatus(rec.speed_command, rec.steer_deg, t);
    const control_deliver::RelayRecord& out = relay.step(t);
    // Without a relayed record the car keeps driving on the previous command.
    if (out.kind == control_deliver::RelayRecord::Kind::Relayed)
    {
      command.speed = out.speed;
      command.steer = out.steer_rad;
    }
  }
  result.seconds = ticks * dt;
  // A goal on the very first pass leaves ticks at 0, hence the floor of 1.
  result.rms = std::sqrt(sum_sq / std::max(ticks, 1));
  result.share_within = progress / line.s.back();
  return result;
}
}  // namespace LapStudy
