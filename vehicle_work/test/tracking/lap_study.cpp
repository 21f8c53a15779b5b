#include "lap_study.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include <brisko_status/status_estimate.h>
#include <qp_layer/controller_common.h>
#include <vehicle_sim/dynamic_car.h>
#include <vehicle_sim/pose_noise.h>
#include <vehicle_work/nmpc.h>
#include <vehicle_work/path_planner.h>
#include <vehicle_work/vehicle_model.h>

#include "reference_at_speed.h"

namespace LapStudy
{
namespace
{
constexpr double kTick = 0.02;
constexpr double kLeaveDistance = 0.3;

struct Polyline
{
  std::vector<double> x, y, s;
};

Polyline readPolyline(const std::string& file)
{
  Polyline p;
  std::ifstream in(file);
  double a, b;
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

TickSetup builtinSetup(double v_target)
{
  TickSetup s;
  s.v_target = v_target;
  return s;
}

TickSetup trackingSetup(double v_target)
{
  TickSetup s;
  s.v_target = v_target;
  s.passes = 1;
  s.reference_at_model_speed = true;
  s.anchor_previous_command = true;
  s.nmpc.discretisation = NMPC::Discretisation::kZeroOrderHold;
  s.nmpc.linearisation = NMPC::Linearisation::kSteadyCornering;
  s.nmpc.steady_state_references = true;
  s.nmpc.steer_change_cost = true;
  s.nmpc.w_steer_change = 200.0;
  s.config.weights.w_lateral_error = 5000.0;
  s.config.weights.w_steer = 50.0;
  return s;
}

LapResult driveLap(const std::string& track_file, const TickSetup& setup, double pose_noise, double yaw_noise,
                   unsigned seed, double max_seconds)
{
  LapResult result;
  const Polyline line = readPolyline(track_file);
  PathPlanner::Planner planner;
  planner.loadPath(track_file, 1.0);
  planner.speed_limit_.push_back(setup.v_target);
  NMPC::IterativeController controller;
  controller.initialize(setup.config.parameters, setup.config.model, setup.config.constraint, setup.config.weights);
  controller.setOptions(setup.nmpc);
  const int n_ref = setup.config.parameters.pred_horizon - 1;

  vehicle_sim::DynamicCarParams car_params;
  vehicle_sim::DynamicCarState car;
  car.x = line.x[0];
  car.y = line.y[0];
  car.yaw = std::atan2(line.y[1] - line.y[0], line.x[1] - line.x[0]);
  vehicle_sim::PoseNoise noise({pose_noise, yaw_noise, seed});
  vehicle_sim::DrivingCommand command;

  std::minstd_rand0 model_gen{1};
  std::normal_distribution<double> model_noise{0.0, setup.model_noise};
  double last_x = car.x, last_y = car.y, last_yaw = car.yaw;
  double status_x = car.x, status_y = car.y, status_yaw = car.yaw;
  double vehicle_speed = 0.0, vehicle_steer = 0.0, last_steer = 0.0, rejects = 0.0;
  vehicleState model_state{car.x, car.y, setup.v_target, 0.0, car.yaw, 0.0};
  VehicleCycle::GoalTest goal;
  std::vector<PathPlanner::PoseStamped> reference;
  std::vector<double> curvature;
  std::vector<NMPC::State> predicted;
  double sum_sq = 0.0, progress = 0.0;
  bool left = false;
  int ticks = 0;
  ControllerCommon::SilencedStdout quiet;
  for (; ticks * kTick < max_seconds; ++ticks)
  {
    vehicle_sim::stepDynamicCar(car_params, command, kTick, &car);
    double dist = 0, s = 0;
    nearest(line, car.x, car.y, &dist, &s);
    sum_sq += dist * dist;
    result.largest = std::fmax(result.largest, dist);
    if (dist > kLeaveDistance)
      left = true;
    if (!left && s > progress && s < progress + 0.5)
      progress = s;
    const vehicle_sim::PoseOffset n = noise.sample();
    const double x = car.x + n.dx, y = car.y + n.dy, yaw = car.yaw + n.dyaw;
    if (ticks % 5 == 0)
    {
      brisko_status::StatusEstimate st{};
      if (ticks > 0 && brisko_status::estimateStatus(x - status_x, y - status_y, yaw - status_yaw, 0.1, 0.32, &st))
      {
        bool abnormal = false;
        vehicle_speed = VehicleCycle::acceptSpeedFeedback(st.speed, setup.v_target, &abnormal);
        vehicle_steer = st.angle_deg * M_PI / 180.0;
      }
      status_x = x;
      status_y = y;
      status_yaw = yaw;
    }
    const VehicleCycle::MotionEstimate est =
        VehicleCycle::estimateMotion(x, y, yaw, last_x, last_y, last_yaw, kTick, vehicle_speed);
    last_x = x;
    last_y = y;
    last_yaw = yaw;
    const double r_noisy = est.r + model_noise(model_gen);
    const double v_y_noisy = est.v_y + model_noise(model_gen);
    NMPC::State state{r_noisy, v_y_noisy, 0.0, 0.0, est.v_x,
                      setup.anchor_previous_command ? last_steer : vehicle_steer};
    if (setup.reference_at_model_speed)
    {
      VehicleCycle::referenceAtSpeed(&planner, x, y, setup.config.parameters.dt, setup.v_target, n_ref, &reference,
                                     &curvature);
    }
    else
    {
      reference.clear();
      planner.getPath({x, y, yaw, est.v_x, 0.0}, setup.config.parameters.dt, setup.v_target, 0.1, 5000.0, 0.2,
                      n_ref, &reference);
      curvature = planner.path_curvature_;
    }
    state.e_psi = VehicleCycle::headingError(yaw, reference.front().yaw);
    state.e_y = planner.nearest_error_;
    goal.observe(planner.nearest_t_);
    if (setup.record != nullptr && ticks >= setup.record_from)
    {
      std::vector<double> line{state.r, state.v_y, state.e_psi, state.e_y, state.v_x, state.steer_angle};
      for (const auto& pose : reference)
        line.push_back(pose.v);
      line.insert(line.end(), curvature.begin(), curvature.end());
      setup.record->push_back(line);
    }
    NMPC::ControlOutput out{0, std::numeric_limits<double>::quiet_NaN()};
    const auto t0 = std::chrono::steady_clock::now();
    controller.update(state, reference, setup.passes, setup.threshold, curvature, &out, &predicted);
    const auto t1 = std::chrono::steady_clock::now();
    result.ctrl_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    if (!std::isfinite(out.steer))
      result.all_finite = false;
    bool corrected = false;
    double steer = VehicleCycle::rangeGuard(out.steer, last_steer, &corrected);
    steer = VehicleCycle::jumpGuard(steer, last_steer, &rejects);
    last_steer = steer;
    command.speed = setup.v_target;
    command.steer = (steer * 180.0 / M_PI) * M_PI / 180.0;
    if (goal.reached(model_state.x, model_state.y, planner.end_x_, planner.end_y_, planner.spline_max_t_))
    {
      result.goal = true;
      break;
    }
    const NMPC::Model& m = controller.model_;
    model_state = update_state(kTick, x, y, yaw, v_y_noisy, r_noisy, steer, setup.v_target, m.wheelbase, m.l_f,
                               m.l_r, m.B_f, m.B_r, m.C_f, m.C_r, m.D_f, m.D_r, m.E_f, m.E_r, m.m, m.I_z);
  }
  result.seconds = ticks * kTick;
  result.rms = std::sqrt(sum_sq / std::max(ticks, 1));
  result.share_within = progress / line.s.back();
  return result;
}
}  // namespace LapStudy
