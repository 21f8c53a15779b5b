// pursuit_node, the ROS node "controller_pure_tracking": follows the car
// along the loaded track, publishes ten poses ahead of it as the bench NMPC
// node's reference path, a marker for display, and its own pure-pursuit
// command on private topics (remapped onto the bench to drive it alone). The
// tick itself is VehicleWork::PursuitTick; this file converts messages,
// publishes and keeps time.

#include <ctime>
#include <memory>
#include <string>

#include <nav_msgs/Path.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <visualization_msgs/Marker.h>

#include <node_support/node_main.h>
#include <node_support/rate_loop.h>

#include <node_common/bench_diagnostics.h>
#include <node_common/bench_record.h>
#include <node_common/bench_record_param.h>
#include <node_common/bench_track.h>
#include <node_common/pose_topics.h>
#include "pursuit_messages.h"
#include "pursuit_tick.h"

#ifndef PURSUIT_RECORD_DIR
#define PURSUIT_RECORD_DIR ""
#endif
#ifndef VEHICLE_WORK_TRACK_DIR
#define VEHICLE_WORK_TRACK_DIR ""
#endif

namespace
{
using VehicleWork::PursuitRecord;
using VehicleWork::PursuitTick;

struct Publishers
{
  ros::Publisher marker, path, steer, speed;
};

void publishCommand(const Publishers& pub, double steer, double speed)
{
  std_msgs::Float32 steer_msg;
  steer_msg.data = static_cast<float>(steer);
  std_msgs::Float32 speed_msg;
  speed_msg.data = static_cast<float>(speed);
  pub.steer.publish(steer_msg);
  pub.speed.publish(speed_msg);
}

// The pose subscriptions. They exist from the start, so that the sources
// connect early; their callbacks run only in the loop's spin, once the tick
// exists.
struct Inputs
{
  explicit Inputs(ros::NodeHandle& nh)
  {
    x = nh.subscribe(PoseTopics::kXTopic, PoseTopics::kQueueSize, &Inputs::onX, this);
    y = nh.subscribe(PoseTopics::kYTopic, PoseTopics::kQueueSize, &Inputs::onY, this);
    yaw = nh.subscribe(PoseTopics::kYawTopic, PoseTopics::kQueueSize, &Inputs::onYaw, this);
  }
  void onX(const std_msgs::Float32::ConstPtr& msg)
  {
    if (tick != nullptr)
      tick->onPoseX(msg->data, ros::Time::now().toSec());
  }
  void onY(const std_msgs::Float32::ConstPtr& msg)
  {
    if (tick != nullptr)
      tick->onPoseY(msg->data, ros::Time::now().toSec());
  }
  void onYaw(const std_msgs::Float32::ConstPtr& msg)
  {
    if (tick != nullptr)
      tick->onPoseYaw(msg->data, ros::Time::now().toSec());
  }

  PursuitTick* tick = nullptr;
  ros::Subscriber x, y, yaw;
};

// Publishes one tick's marker, path and command.
void publishTick(const PursuitTick& tick, const PursuitRecord& rec, const Publishers& pub)
{
  const ros::Time now = ros::Time::now();
  if (!rec.target_inside)
    ROS_WARN("target_index is out of track bounds.");
  pub.marker.publish(PurePursuit::trajectoryMarker(tick.trajectory(), rec.published_from, now));
  if (rec.target_inside)
    pub.path.publish(PurePursuit::trajectoryPath(tick.trajectory(), rec.published_from, now));
  else
    ROS_WARN("target_index is out of track bounds for MPC path publishing.");
  if (rec.command == PursuitRecord::Command::sent)
    publishCommand(pub, rec.steer_command, rec.speed_command);
  else if (rec.command == PursuitRecord::Command::not_finite)
    ROS_WARN("Pure-pursuit steering is not a finite number (pose x=%f y=%f yaw=%f); no command sent.", rec.x, rec.y,
             rec.yaw);
}

// One turn of the loop: the callbacks, the tick, its messages.
node_support::TickEnd runTick(PursuitTick* tick, const Publishers& pub, BenchRecord::RecordFile* record,
                              BenchDiagnostics::ControllerStatus* diagnostics)
{
  using node_support::TickEnd;
  const std::clock_t tick_start = std::clock();
  ros::spinOnce();
  if (!tick->poseComplete())
    return TickEnd::kAgain;
  const PursuitRecord rec = tick->step(ros::Time::now().toSec());
  record->writeLine(rec.x, rec.y);
  if (!rec.has_trajectory)
  {
    ROS_WARN("Failed to generate trajectory.");
    return TickEnd::kAgain;
  }
  publishTick(*tick, rec, pub);
  diagnostics->observe(rec.command != PursuitRecord::Command::not_finite, 0, rec.goal_distance);
  const double elapsed = static_cast<double>(std::clock() - tick_start) / CLOCKS_PER_SEC;
  ROS_INFO("Control loop iteration completed in %f seconds.", elapsed);
  if (rec.goal_reached)
  {
    publishCommand(pub, 0.0, 0.0);
    ros::WallDuration(tick->config().delivery_pause).sleep();
    return TickEnd::kStop;
  }
  return TickEnd::kSleep;
}

void runLoop(PursuitTick* tick, const Publishers& pub, BenchRecord::RecordFile* record,
             BenchDiagnostics::ControllerStatus* diagnostics)
{
  node_support::runAtRate(tick->config().loop_rate, [&] { return runTick(tick, pub, record, diagnostics); });
}

int runNode()
{
  ros::NodeHandle nh;
  ros::NodeHandle private_nh("~");
  const VehicleWork::PursuitConfig config;

  Publishers pub;
  pub.marker = nh.advertise<visualization_msgs::Marker>("trajectory_marker", 10);
  pub.path = nh.advertise<nav_msgs::Path>("/mpc/path_input", 1);
  // The pure-pursuit command stays in the node's own namespace, so that it
  // collides with no other controller; a launch file remaps it where wanted.
  pub.steer = private_nh.advertise<std_msgs::Float32>("steering_angle", 10);
  pub.speed = private_nh.advertise<std_msgs::Float32>("velocity_command", 10);
  Inputs inputs(nh);

  ros::Duration(config.startup_pause).sleep();

  std::string record_path;
  if (!BenchRecord::recordFileParam(private_nh, PURSUIT_RECORD_DIR, &record_path))
    return 1;
  PathPlanner::Planner planner;
  if (!BenchTrack::loadTrack(private_nh, VEHICLE_WORK_TRACK_DIR, config.v_target, &planner))
    return 1;
  auto tick = std::make_unique<PursuitTick>(config, std::move(planner));
  inputs.tick = tick.get();
  ROS_INFO("Pure tracking control online");

  BenchRecord::RecordFile record;
  if (!record.open(record_path))
    ROS_WARN("Failed to open recording file.");
  BenchDiagnostics::ControllerStatus diagnostics(nh, config.loop_rate);
  runLoop(tick.get(), pub, &record, &diagnostics);
  record.close();
  return 0;
}
}  // namespace

int main(int argc, char** argv)
{
  return node_support::runNode(argc, argv, "controller_pure_tracking", runNode);
}
