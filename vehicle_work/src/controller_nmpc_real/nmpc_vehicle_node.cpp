// On-vehicle NMPC node "controller_nmpc": tracks the recorded track with the
// iterative nonlinear MPC and publishes the desired speed and steering angle
// for the relay node. Between pose messages the node drives on its own
// vehicle model, so it also runs without any pose source.
#include <cmath>
#include <ctime>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <geometry_msgs/PoseArray.h>
#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/TwistStamped.h>
#include <nav_msgs/Path.h>
#include <ros/package.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <std_msgs/String.h>

#include <vehicle_work/nmpc.h>
#include <vehicle_work/path_planner.h>
#include <vehicle_work/pose_topics.h>
#include <vehicle_work/speed_control.h>
#include <vehicle_work/vehicle_model.h>

#include "vehicle_cycle.h"
#include "vehicle_messages.h"

#ifndef VEHICLE_WORK_TRACK_DIR
#define VEHICLE_WORK_TRACK_DIR ""
#endif

// Program-wide state. The callbacks only store values here; the loop reads
// them after its spin-once, on the same thread.
double v_target = 0.6;       // m/s, reference and commanded speed
double gCurvatureK = 5000.0;  // curvature gain handed to getPath
double the_x = 6.0;           // m, latest position
double the_y = 3.5;
double the_yaw = 1.6346073395508895;  // rad, latest heading
double last_x, last_y, last_yaw;      // pose of the previous tick
double dt = 0.02;                     // s, tick length
double vehicle_speed = 0.0;           // m/s, last accepted speed feedback
double vehicle_steer_angle = 0.0;     // rad, last steering-angle feedback
PathPlanner::Planner gPlanner;
vehicleState gState;
double kp = 30.0, ki = 30.0, kd = 0.0;
pid_speed pid_controller(kp, ki, kd);
NMPC::IterativeController gController;

void speed_callback(const geometry_msgs::TwistStamped::ConstPtr& msg)
{
  bool abnormal = false;
  vehicle_speed = VehicleCycle::acceptSpeedFeedback(msg->twist.linear.x, v_target, &abnormal);
  if (abnormal)
    ROS_WARN("Abnormal speed feedback: %f", msg->twist.linear.x);
}

void angle_callback(const geometry_msgs::TwistStamped::ConstPtr& msg)
{
  vehicle_steer_angle = msg->twist.angular.x * M_PI / 180.0;
}

void x_callback(const std_msgs::Float32::ConstPtr& msg) { the_x = msg->data; }
void y_callback(const std_msgs::Float32::ConstPtr& msg) { the_y = msg->data; }
void yaw_callback(const std_msgs::Float32::ConstPtr& msg) { the_yaw = msg->data; }

void initializeNMPC()
{
  const VehicleCycle::Configuration c = VehicleCycle::vehicleConfiguration();
  gController.initialize(c.parameters, c.model, c.constraint, c.weights);
}

namespace
{
std::string trackFile()
{
  const std::string dir = VEHICLE_WORK_TRACK_DIR;
  return (dir.empty() ? ros::package::getPath("vehicle_work") + "/tracks" : dir) + "/test_c.txt";
}

double processorMicros()
{
  return static_cast<double>(std::clock()) * (1000000.0 / CLOCKS_PER_SEC);
}

struct Publishers
{
  ros::Publisher desired_status, planned, predicted, ref_road, vehicle_state, real_road;
};

// Everything the loop keeps from tick to tick besides the program-wide state.
struct CycleState
{
  double last_steer = 0.0;
  double steer_reject_count = 0.0;
  std::minstd_rand0 noise_gen{1};  // 16807 * s mod (2^31 - 1), seed 1
  std::normal_distribution<double> noise{0.0, 0.2};
  VehicleCycle::GoalTest goal;
  nav_msgs::Path ref_road;
  nav_msgs::Path real_road;
  geometry_msgs::PoseStamped real_pose;
  // Per-tick buffers, reused so that a tick allocates nothing once warm.
  std::vector<PathPlanner::PoseStamped> reference;
  std::vector<NMPC::State> predicted;
  std::vector<VehicleCycle::DrawnPose> drawn;
  geometry_msgs::PoseArray planned_msg, predicted_msg;
  std_msgs::String log_msg;
};

// One tick after the spin-once; false when the goal ended the run.
bool controlTick(double t_tick, const Publishers& pub, CycleState* cs)
{
  const double x = the_x, y = the_y, yaw = the_yaw;
  const VehicleCycle::MotionEstimate est =
      VehicleCycle::estimateMotion(x, y, yaw, last_x, last_y, last_yaw, dt, vehicle_speed);
  last_x = x;
  last_y = y;
  last_yaw = yaw;

  cs->real_pose.pose.position.x = x;
  cs->real_pose.pose.position.y = y;
  cs->real_road.poses.push_back(cs->real_pose);
  pub.real_road.publish(cs->real_road);

  const double r_noisy = est.r + cs->noise(cs->noise_gen);
  const double v_y_noisy = est.v_y + cs->noise(cs->noise_gen);
  NMPC::State state{r_noisy, v_y_noisy, 0.0, 0.0, est.v_x, vehicle_steer_angle};

  const double t_ref_start = processorMicros();
  cs->reference.clear();
  const PathPlanner::PoseStamped start{x, y, yaw, est.v_x, 0.0};
  gPlanner.getPath(start, gController.parameters_.dt, v_target, 0.1, gCurvatureK, 0.2,
                   gController.parameters_.pred_horizon - 1, &cs->reference);
  state.e_psi = VehicleCycle::headingError(yaw, cs->reference.front().yaw);
  state.e_y = gPlanner.nearest_error_;
  const double t_ref_end = processorMicros();
  cs->goal.observe(gPlanner.nearest_t_);

  cs->predicted.clear();
  const double t_ctrl_start = processorMicros();
  double accel = pid_controller.pid_control(cs->reference.front().v - gState.v_x);
  accel = std::min(std::max(accel, -5.0), 5.0);
  const double force = gController.model_.m * accel / 2.0;

  // No answer at all (no solution record) must not leave a stale value here.
  NMPC::ControlOutput output{0, std::numeric_limits<double>::quiet_NaN()};
  gController.update(state, cs->reference, 6, 0.01, gPlanner.path_curvature_, &output, &cs->predicted);

  bool corrected = false;
  double steer = VehicleCycle::rangeGuard(output.steer, cs->last_steer, &corrected);
  if (corrected)
    ROS_WARN("Steer output limited or NaN corrected");
  std::cout << "[最近轨迹点] t=" << gPlanner.nearest_t_ << ", 误差=" << gPlanner.nearest_error_ << '\n';
  std::cout << "[控制输出] steer=" << steer * 180.0 / M_PI << " deg" << '\n';
  const double t_ctrl_end = processorMicros();
  std::cout << "clock = " << (t_ctrl_end - t_ctrl_start) / 1000000 << '\n';

  steer = VehicleCycle::jumpGuard(steer, cs->last_steer, &cs->steer_reject_count);
  cs->last_steer = steer;

  geometry_msgs::TwistStamped cmd;
  cmd.twist.linear.x = v_target;
  cmd.twist.angular.x = steer * 180.0 / M_PI;
  pub.desired_status.publish(cmd);
  const double t_cmd = processorMicros();

  VehicleCycle::LogRecord rec{est.v_y,     est.r,        v_y_noisy,  r_noisy,
                              gState.r,    gState.v_y,   gState.v_x, gState.yaw,
                              gState.x,    gState.y,     cmd.twist.angular.x, force,
                              cs->steer_reject_count, state.e_y, state.e_psi,
                              (t_cmd - t_tick) / 1000000, (t_ref_end - t_ref_start) / 1000000,
                              (t_ctrl_end - t_ctrl_start) / 1000000};
  VehicleCycle::formatLogLine(rec, &cs->log_msg.data);
  pub.vehicle_state.publish(cs->log_msg);

  if (cs->goal.reached(gState.x, gState.y, gPlanner.end_x_, gPlanner.end_y_, gPlanner.spline_max_t_))
  {
    cmd.twist.linear.x = 0.0;
    cmd.twist.angular.x = 0.0;
    pub.desired_status.publish(cmd);
    std::cout << "goal" << std::endl;
    return false;
  }

  VehicleMessages::plannedTrajectory(cs->reference, &cs->planned_msg);
  pub.planned.publish(cs->planned_msg);
  VehicleCycle::predictedPath(x, y, yaw, cs->reference, cs->predicted, gController.parameters_.dt, v_target,
                              &cs->drawn);
  VehicleMessages::predictedTrajectory(cs->drawn, &cs->predicted_msg);
  pub.predicted.publish(cs->predicted_msg);
  pub.ref_road.publish(cs->ref_road);

  std::cout << "Before update state: x=" << x << ", y=" << y << ", yaw=" << yaw << std::endl;
  const NMPC::Model& m = gController.model_;
  gState = update_state(dt, x, y, yaw, v_y_noisy, r_noisy, steer, v_target, m.wheelbase, m.l_f, m.l_r, m.B_f,
                        m.B_r, m.C_f, m.C_r, m.D_f, m.D_r, m.E_f, m.E_r, m.m, m.I_z);
  the_x = gState.x;
  the_y = gState.y;
  the_yaw = gState.yaw;
  return true;
}
}  // namespace

int main(int argc, char** argv)
{
  ros::init(argc, argv, "controller_nmpc");
  ros::NodeHandle nh("");
  std::cout << "here" << std::endl;

  Publishers pub;
  pub.desired_status = nh.advertise<geometry_msgs::TwistStamped>("/desired_status", 10);
  pub.planned = nh.advertise<geometry_msgs::PoseArray>("planned_trajectory", 10);
  pub.predicted = nh.advertise<geometry_msgs::PoseArray>("predicted_trajectory", 10);
  pub.ref_road = nh.advertise<nav_msgs::Path>("/ref_road", 10);
  pub.vehicle_state = nh.advertise<std_msgs::String>("/vehicle_state", 10);
  ros::Subscriber speed_sub = nh.subscribe("/vehicle_speed", 10, speed_callback);
  ros::Subscriber angle_sub = nh.subscribe("/vehicle_angle", 10, angle_callback);
  ros::Subscriber x_sub = nh.subscribe(PoseTopics::kXTopic, PoseTopics::kQueueSize, x_callback);
  ros::Subscriber y_sub = nh.subscribe(PoseTopics::kYTopic, PoseTopics::kQueueSize, y_callback);
  ros::Subscriber yaw_sub = nh.subscribe(PoseTopics::kYawTopic, PoseTopics::kQueueSize, yaw_callback);
  pub.real_road = nh.advertise<nav_msgs::Path>("/real_road", 10);
  std::cout << "here2" << std::endl;

  ros::Duration(0.5).sleep();

  const std::string path = trackFile();
  const bool loaded = gPlanner.loadPath(path, 1.0);
  // The control cycle needs a track: without one the planner has no spline
  // to search, so the node stops here instead of steering on nothing.
  if (!loaded && gPlanner.waypoints_.empty())
  {
    ROS_ERROR("Cannot read track file %s: the node cannot run without a track", path.c_str());
    return 1;
  }
  if (!loaded)
  {
    ROS_ERROR("Track file %s holds something other than number pairs: the node does not run on part of a track",
              path.c_str());
    return 1;
  }
  if (gPlanner.waypoints_.empty())
  {
    ROS_ERROR("Track file %s holds no point pair: the node cannot run without a track", path.c_str());
    return 1;
  }
  for (size_t i = 0; i < gPlanner.waypoints_.size(); ++i)
    std::cout << "Track[" << i << "]: x=" << gPlanner.waypoints_[i].x << ", y=" << gPlanner.waypoints_[i].y
              << '\n';
  gPlanner.speed_limit_.push_back(v_target);
  std::cout << "here3" << std::endl;
  std::cout << "Loaded path points:" << std::endl;

  initializeNMPC();

  ROS_INFO("------------------NMPC control online---------");
  CycleState cs;
  cs.last_steer = 0.0;
  std::cout << "here5" << std::endl;

  cs.ref_road = VehicleMessages::referenceRoad(gPlanner.knot_x_, gPlanner.knot_y_, ros::Time::now());
  std::cout << "here202" << std::endl;
  VehicleMessages::drivenPath(ros::Time::now(), &cs.real_road, &cs.real_pose);

  cs.steer_reject_count = 0.0;
  last_x = the_x;
  last_y = the_y;
  last_yaw = the_yaw;
  gState = vehicleState{the_x, the_y, v_target, 0.0, the_yaw, 0.0};

  ros::Rate rate(50);
  while (ros::ok())
  {
    const double t_tick = processorMicros();
    ros::spinOnce();
    if (!controlTick(t_tick, pub, &cs))
    {
      // The stop command was only queued; let it leave before the process ends.
      ros::WallDuration(0.2).sleep();
      break;
    }
    rate.sleep();
  }
  return 0;
}
