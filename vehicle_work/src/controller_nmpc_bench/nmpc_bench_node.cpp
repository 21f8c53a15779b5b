// nmpc_bench_node, the ROS node "controller_nmpc": the NMPC steering
// controller against the simulator bench. The reference path arrives on
// "/mpc/path_input" (from the pure-pursuit node); steering and speed go out
// on "/steering_angle" and "/velocity_command". The loaded track serves the
// lateral error and the end-of-track goal test.

#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <nav_msgs/Path.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <std_msgs/String.h>
#include <tf/transform_datatypes.h>

#include <vehicle_work/bench_goal.h>
#include <vehicle_work/bench_pose_input.h>
#include <vehicle_work/bench_record.h>
#include <vehicle_work/bench_track.h>
#include <vehicle_work/nmpc.h>
#include <vehicle_work/nmpc_configuration.h>
#include <vehicle_work/path_planner.h>
#include <vehicle_work/pose_topics.h>
#include <vehicle_work/vehicle_model.h>

#include "bench_control.h"

#ifndef BENCH_RECORD_DIR
#define BENCH_RECORD_DIR ""
#endif
#ifndef VEHICLE_WORK_TRACK_DIR
#define VEHICLE_WORK_TRACK_DIR ""
#endif

double v_target = BenchNmpc::kVTarget;
vehicleState gState = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
PathPlanner::Planner gPlanner;
NMPC::IterativeController gController;
std::vector<PathPlanner::PoseStamped> gTrackFromTopic;
bool gHasTrack = false;
bool got_x = false;
bool got_y = false;
bool got_yaw = false;
int marker_spin = 0;

namespace
{
const BenchPose::Delivered kDelivered{&got_x, &got_y, &got_yaw};
constexpr double kLoopRate = 50.0;     // Hz
constexpr double kStartupPause = 0.5;  // s
// Time given to the last commands to leave before the process ends.
constexpr double kDeliveryPause = 0.3;  // s

void publishFloat(const ros::Publisher& pub, float value)
{
  std_msgs::Float32 msg;
  msg.data = value;
  pub.publish(msg);
}
}  // namespace

void xCallback(const std_msgs::Float32::ConstPtr& msg)
{
  if (BenchPose::store(&gState, BenchPose::Field::x, msg->data, kDelivered))
    marker_spin = 1;
}

void yCallback(const std_msgs::Float32::ConstPtr& msg)
{
  if (BenchPose::store(&gState, BenchPose::Field::y, msg->data, kDelivered))
    marker_spin = 1;
}

void yawCallback(const std_msgs::Float32::ConstPtr& msg)
{
  if (BenchPose::store(&gState, BenchPose::Field::yaw, msg->data, kDelivered))
    marker_spin = 1;
}

void pathInputCallback(const nav_msgs::Path::ConstPtr& path)
{
  gTrackFromTopic.clear();
  if (path->poses.empty())
  {
    gHasTrack = false;
    ROS_WARN("[pathInputCallback] Received an empty Path, gHasTrack=false");
    return;
  }
  for (std::size_t i = 0; i < path->poses.size(); ++i)
  {
    const geometry_msgs::Pose& pose = path->poses[i].pose;
    gTrackFromTopic.push_back(PathPlanner::PoseStamped{pose.position.x, pose.position.y,
                                                       tf::getYaw(pose.orientation), v_target,
                                                       static_cast<double>(i) * BenchNmpc::kPathPoseDt});
  }
  // A path shorter than the controller reads is no valid path.
  gHasTrack = gTrackFromTopic.size() >= BenchNmpc::kMinPathPoses;
  ROS_INFO("[pathInputCallback] Received path with %lu points, gHasTrack=%s",
           static_cast<unsigned long>(gTrackFromTopic.size()), gHasTrack ? "true" : "false");
}

void initializeNMPC()
{
  const NMPC::Configuration c = NMPC::benchConfiguration();
  gController.initialize(c.parameters, c.model, c.constraint, c.weights);
  ROS_INFO("Initializing NMPC controller with dt: %f, pred_horizon: %d, control_horizon: %d", c.parameters.dt,
           c.parameters.pred_horizon, c.parameters.control_horizon);
}

int main(int argc, char** argv)
{
  ros::init(argc, argv, "controller_nmpc");
  ros::NodeHandle nh;
  ROS_INFO("Starting controller_nmpc node ...");

  ros::Publisher steer_pub = nh.advertise<std_msgs::Float32>("/steering_angle", 10);
  ros::Publisher speed_pub = nh.advertise<std_msgs::Float32>("/velocity_command", 10);
  ros::Publisher state_pub = nh.advertise<std_msgs::String>("/vehicle_state", 10);  // never published
  ros::Subscriber x_sub = nh.subscribe(PoseTopics::kXTopic, PoseTopics::kQueueSize, xCallback);
  ros::Subscriber y_sub = nh.subscribe(PoseTopics::kYTopic, PoseTopics::kQueueSize, yCallback);
  ros::Subscriber yaw_sub = nh.subscribe(PoseTopics::kYawTopic, PoseTopics::kQueueSize, yawCallback);
  ros::Subscriber path_sub = nh.subscribe("/mpc/path_input", 1, pathInputCallback);

  ros::Duration(kStartupPause).sleep();

  ros::NodeHandle private_nh("~");
  if (!BenchTrack::loadTrack(private_nh, VEHICLE_WORK_TRACK_DIR, v_target, &gPlanner))
    return 1;

  initializeNMPC();
  ROS_INFO("NMPC control online");

  const std::string record_path = BenchRecord::recordPath(BENCH_RECORD_DIR, "rec1.txt");
  BenchRecord::RecordFile record;
  if (!record.open(record_path))
    ROS_WARN("Failed to open recording file \"%s\"; the car's positions are not recorded.", record_path.c_str());
  ros::Rate rate(kLoopRate);

  bool first_calc = true;
  ros::Time prev_time;
  double prev_x = 0.0;
  double prev_y = 0.0;
  double last_steer = 0.0;
  BenchGoal::GoalWatch goal;
  std::vector<NMPC::State> predicted;
  while (ros::ok())
  {
    ros::spinOnce();
    if (marker_spin == 0)
      continue;

    const ros::Time now = ros::Time::now();
    if (first_calc)
    {
      gState.v_x = 0.0;
      gState.v_y = 0.0;
      first_calc = false;
    }
    else
    {
      const BenchNmpc::Velocity v =
          BenchNmpc::velocityFromPositions((now - prev_time).toSec(), gState.x, gState.y, prev_x, prev_y);
      gState.v_x = v.v_x;
      gState.v_y = v.v_y;
    }
    prev_time = now;
    prev_x = gState.x;
    prev_y = gState.y;
    gState.v_x = BenchNmpc::floorSpeed(gState.v_x);

    if (!gHasTrack)
    {
      ROS_WARN_THROTTLE(1.0, "No valid track from /mpc/path_input yet, keep waiting...");
      rate.sleep();
      continue;
    }

    record.writeLine(gState.x, gState.y);
    std::cout << " now state: x=" << gState.x << " y=" << gState.y << " yaw=" << gState.yaw << " vx=" << gState.v_x
              << " vy=" << gState.v_y << " r=" << gState.r << std::endl;

    const std::vector<PathPlanner::PoseStamped> reference = gTrackFromTopic;
    const double e_psi = BenchNmpc::headingError(gState.yaw, reference.front().yaw);
    // Lateral error against the loaded track, signed like the planner's
    // (positive left of the track direction); the search also tells the
    // goal test how far along the track the car has come.
    gPlanner.nearestPointOnSpline(gState.x, gState.y, 1e-8);
    goal.observe(gPlanner.nearest_t_);
    const double e_y = gPlanner.nearest_error_;
    ROS_INFO_STREAM("[CONTROL] Current pos(" << gState.x << ", " << gState.y << ") yaw=" << gState.yaw
                                             << " vx=" << gState.v_x << " vy=" << gState.v_y << " e_yaw=" << e_psi
                                             << " e_d=" << e_y);

    const NMPC::State state{gState.r, gState.v_y, e_psi, e_y, gState.v_x, last_steer};
    const std::vector<double> curvature = BenchNmpc::pathCurvature(reference);
    // A tick whose controller gives no answer at all leaves NaN here, which
    // the guard below treats like a failed solve.
    NMPC::ControlOutput output{0, std::numeric_limits<double>::quiet_NaN()};
    gController.update(state, reference, BenchNmpc::kIterations, BenchNmpc::kThreshold, curvature, &output,
                       &predicted);

    const BenchNmpc::SteerChoice choice = BenchNmpc::guardSteer(output.steer, last_steer);
    if (choice.non_finite)
      ROS_WARN("The controller gave no finite steering answer (code %d); sending the previous command %f rad again.",
               output.error_code, last_steer);
    last_steer = choice.steer;

    const float steer_out = static_cast<float>(choice.steer);
    const float speed_out = reference.empty() ? 0.0f : static_cast<float>(reference.front().v);
    publishFloat(steer_pub, steer_out);
    publishFloat(speed_pub, speed_out);
    ROS_INFO("[CONTROL] Publish: steer=%f [rad], velocity=%f [m/s]", static_cast<double>(steer_out),
             static_cast<double>(speed_out));

    const double distance = BenchGoal::distanceToEnd(gState.x, gState.y, gPlanner.end_x_, gPlanner.end_y_);
    if (goal.reached(distance, gPlanner.spline_max_t_))
    {
      publishFloat(speed_pub, 0.0f);
      publishFloat(steer_pub, 0.0f);
      ROS_INFO("Goal reached. Distance to goal: %f", distance);
      ros::WallDuration(kDeliveryPause).sleep();
      break;
    }
    rate.sleep();
  }
  record.close();
  return 0;
}
