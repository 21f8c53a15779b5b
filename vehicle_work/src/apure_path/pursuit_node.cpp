// pursuit_node, the ROS node "controller_pure_tracking": follows the car
// along the loaded track, publishes ten poses ahead of it as the bench NMPC
// node's reference path, a marker for display, and its own pure-pursuit
// command on private topics (remapped onto the bench to drive it alone).

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include <nav_msgs/Path.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <visualization_msgs/Marker.h>

#include <vehicle_work/bench_goal.h>
#include <vehicle_work/bench_pose_input.h>
#include <vehicle_work/bench_record.h>
#include <vehicle_work/bench_track.h>
#include <vehicle_work/path_planner.h>
#include <vehicle_work/pose_topics.h>
#include <vehicle_work/vehicle_model.h>

#include "pure_pursuit_law.h"
#include "pursuit_messages.h"

#ifndef PURSUIT_RECORD_DIR
#define PURSUIT_RECORD_DIR ""
#endif
#ifndef VEHICLE_WORK_TRACK_DIR
#define VEHICLE_WORK_TRACK_DIR ""
#endif

PathPlanner::Planner gPlanner;
vehicleState gState = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
bool got_x = false;
bool got_y = false;
bool got_yaw = false;
bool marker_spin = false;
double v_target = 1.0;
double gCurvatureK = 150.0;
int target_index = 0;

namespace
{
const BenchPose::Delivered kDelivered{&got_x, &got_y, &got_yaw};
constexpr double kLoopRate = 50.0;        // Hz
constexpr double kStartupPause = 0.5;     // s
constexpr double kTrajectoryDt = 0.05;    // s
constexpr double kVMin = 0.1;             // m/s (no effect on the trajectory)
constexpr double kMaxBrakeAccel = 0.2;    // m/s^2 (no effect on the trajectory)
constexpr int kTrajectoryPoses = 10;
// Time given to the last messages to leave before the process ends.
constexpr double kDeliveryPause = 0.3;  // s

void publishCommand(const ros::Publisher& steer_pub, const ros::Publisher& speed_pub, double steer, double speed)
{
  std_msgs::Float32 steer_msg;
  steer_msg.data = static_cast<float>(steer);
  std_msgs::Float32 speed_msg;
  speed_msg.data = static_cast<float>(speed);
  steer_pub.publish(steer_msg);
  speed_pub.publish(speed_msg);
}
}  // namespace

void xCallback(const std_msgs::Float32::ConstPtr& msg)
{
  if (BenchPose::store(&gState, BenchPose::Field::x, msg->data, kDelivered))
    marker_spin = true;
}

void yCallback(const std_msgs::Float32::ConstPtr& msg)
{
  if (BenchPose::store(&gState, BenchPose::Field::y, msg->data, kDelivered))
    marker_spin = true;
}

void yawCallback(const std_msgs::Float32::ConstPtr& msg)
{
  if (BenchPose::store(&gState, BenchPose::Field::yaw, msg->data, kDelivered))
    marker_spin = true;
}

int main(int argc, char** argv)
{
  ros::init(argc, argv, "controller_pure_tracking");
  ros::NodeHandle nh;
  ros::NodeHandle private_nh("~");

  ros::Publisher marker_pub = nh.advertise<visualization_msgs::Marker>("trajectory_marker", 10);
  ros::Publisher path_pub = nh.advertise<nav_msgs::Path>("/mpc/path_input", 1);
  // The pure-pursuit command stays in the node's own namespace, so that it
  // collides with no other controller; a launch file remaps it where wanted.
  ros::Publisher steer_pub = private_nh.advertise<std_msgs::Float32>("steering_angle", 10);
  ros::Publisher speed_pub = private_nh.advertise<std_msgs::Float32>("velocity_command", 10);
  ros::Subscriber x_sub = nh.subscribe(PoseTopics::kXTopic, PoseTopics::kQueueSize, xCallback);
  ros::Subscriber y_sub = nh.subscribe(PoseTopics::kYTopic, PoseTopics::kQueueSize, yCallback);
  ros::Subscriber yaw_sub = nh.subscribe(PoseTopics::kYawTopic, PoseTopics::kQueueSize, yawCallback);

  ros::Duration(kStartupPause).sleep();

  if (!BenchTrack::loadTrack(private_nh, VEHICLE_WORK_TRACK_DIR, v_target, &gPlanner))
    return 1;
  ROS_INFO("Pure tracking control online");

  BenchRecord::RecordFile record;
  if (!record.open(BenchRecord::recordPath(PURSUIT_RECORD_DIR, "rec1.txt")))
    ROS_WARN("Failed to open recording file.");

  ros::Rate rate(kLoopRate);
  BenchGoal::GoalWatch goal;
  std::vector<PathPlanner::PoseStamped> trajectory;
  while (ros::ok())
  {
    const std::clock_t tick_start = std::clock();
    ros::spinOnce();
    if (!marker_spin)
      continue;

    record.writeLine(gState.x, gState.y);

    const PathPlanner::PoseStamped current{gState.x, gState.y, gState.yaw, 0.0, 0.0};
    gPlanner.getPath(current, kTrajectoryDt, v_target, kVMin, gCurvatureK, kMaxBrakeAccel, kTrajectoryPoses,
                     &trajectory);
    if (trajectory.empty())
    {
      ROS_WARN("Failed to generate trajectory.");
      continue;
    }
    goal.observe(gPlanner.nearest_t_);

    const ros::Time now = ros::Time::now();
    const bool target_inside = target_index < static_cast<int>(trajectory.size());
    if (!target_inside)
      ROS_WARN("target_index is out of track bounds.");
    marker_pub.publish(PurePursuit::trajectoryMarker(trajectory, target_index, now));
    if (target_inside)
      path_pub.publish(PurePursuit::trajectoryPath(trajectory, target_index, now));
    else
      ROS_WARN("target_index is out of track bounds for MPC path publishing.");

    target_index = PurePursuit::advanceTarget(target_index, gState.x, gState.y, trajectory);

    if (target_index < static_cast<int>(trajectory.size()))
    {
      const PathPlanner::PoseStamped& target = trajectory[static_cast<std::size_t>(target_index)];
      const double steer = PurePursuit::steeringToward(gState.x, gState.y, gState.yaw, target.x, target.y);
      if (std::isfinite(steer))
        publishCommand(steer_pub, speed_pub, steer, v_target);
      else
        ROS_WARN("Pure-pursuit steering is not a finite number (pose x=%f y=%f yaw=%f); no command sent.",
                 gState.x, gState.y, gState.yaw);
    }

    const double elapsed = static_cast<double>(std::clock() - tick_start) / CLOCKS_PER_SEC;
    ROS_INFO("Control loop iteration completed in %f seconds.", elapsed);

    const double distance = BenchGoal::distanceToEnd(gState.x, gState.y, gPlanner.end_x_, gPlanner.end_y_);
    if (goal.reached(distance, gPlanner.spline_max_t_))
    {
      publishCommand(steer_pub, speed_pub, 0.0, 0.0);
      ros::WallDuration(kDeliveryPause).sleep();
      break;
    }
    rate.sleep();
  }
  record.close();
  return 0;
}
