// nmpc_bench_node, the ROS node "controller_nmpc": the NMPC steering
// controller against the simulator bench. The reference path arrives on
// "/mpc/path_input" (from the pure-pursuit node); steering and speed go out
// on "/steering_angle" and "/velocity_command". The loaded track serves the
// lateral error and the end-of-track goal test. The tick itself is
// VehicleWork::BenchTick; this file converts messages, publishes and keeps
// time.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nav_msgs/Path.h>
#include <node_support/yaw_quaternion.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <std_msgs/String.h>

#include <node_common/bench_diagnostics.h>
#include <node_common/bench_record.h>
#include <node_common/bench_record_param.h>
#include <node_support/node_main.h>
#include <node_support/param_namespace.h>
#include <node_support/params.h>
#include <node_support/rate_loop.h>
#include <vehicle_work/bench_params.h>

#include <node_common/bench_track.h>
#include <node_common/pose_topics.h>
#include "bench_tick.h"

#ifndef BENCH_RECORD_DIR
#define BENCH_RECORD_DIR ""
#endif
#ifndef VEHICLE_WORK_TRACK_DIR
#define VEHICLE_WORK_TRACK_DIR ""
#endif

namespace
{
using VehicleWork::BenchTick;

void publishFloat(const ros::Publisher& pub, float value)
{
  std_msgs::Float32 msg;
  msg.data = value;
  pub.publish(msg);
}

// The subscriptions, each handing its value to the tick. They exist from the
// start, so that the sources connect early; their callbacks run only in the
// loop's spin, once the tick exists.
struct Inputs
{
  explicit Inputs(ros::NodeHandle& nh)
  {
    x = nh.subscribe(PoseTopics::kXTopic, PoseTopics::kQueueSize, &Inputs::onX, this);
    y = nh.subscribe(PoseTopics::kYTopic, PoseTopics::kQueueSize, &Inputs::onY, this);
    yaw = nh.subscribe(PoseTopics::kYawTopic, PoseTopics::kQueueSize, &Inputs::onYaw, this);
    path = nh.subscribe("/mpc/path_input", 1, &Inputs::onPath, this);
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
  void onPath(const nav_msgs::Path::ConstPtr& msg);

  BenchTick* tick = nullptr;
  ros::Subscriber x, y, yaw, path;
};

void Inputs::onPath(const nav_msgs::Path::ConstPtr& msg)
{
  if (tick == nullptr)
    return;
  std::vector<PathPlanner::PoseStamped> poses;
  for (const geometry_msgs::PoseStamped& p : msg->poses)
    poses.push_back(PathPlanner::PoseStamped{p.pose.position.x, p.pose.position.y,
                                             node_support::yawOf(p.pose.orientation), 0.0, 0.0});
  const bool valid = tick->onPath(poses, ros::Time::now().toSec());
  if (poses.empty())
  {
    ROS_WARN("[pathInputCallback] Received an empty Path, gHasTrack=false");
    return;
  }
  ROS_INFO("[pathInputCallback] Received path with %lu points, gHasTrack=%s", static_cast<unsigned long>(poses.size()),
           valid ? "true" : "false");
}

struct Publishers
{
  ros::Publisher steer, speed, state;
};

// Reports and publishes one solved tick; false when the goal ended the run.
// console_lines: the per-tick console and info lines (off: at debug level).
bool publishTick(const VehicleWork::BenchRecord& rec, const Publishers& pub, bool console_lines)
{
  const vehicleState& s = rec.state;
  if (console_lines)
  {
    std::cout << " now state: x=" << s.x << " y=" << s.y << " yaw=" << s.yaw << " vx=" << s.v_x << " vy=" << s.v_y
              << " r=" << s.r << std::endl;
    ROS_INFO_STREAM("[CONTROL] Current pos(" << s.x << ", " << s.y << ") yaw=" << s.yaw << " vx=" << s.v_x
                                             << " vy=" << s.v_y << " e_yaw=" << rec.e_psi << " e_d=" << rec.e_y);
  }
  else
  {
    ROS_DEBUG_STREAM("[CONTROL] Current pos(" << s.x << ", " << s.y << ") yaw=" << s.yaw << " vx=" << s.v_x
                                              << " vy=" << s.v_y << " e_yaw=" << rec.e_psi << " e_d=" << rec.e_y);
  }
  if (rec.non_finite)
    ROS_WARN("The controller gave no finite steering answer (code %d); sending the previous command %f rad again.",
             rec.solver_code, rec.steer_command);
  const float steer_out = static_cast<float>(rec.steer_command);
  const float speed_out = static_cast<float>(rec.speed_command);
  publishFloat(pub.steer, steer_out);
  publishFloat(pub.speed, speed_out);
  if (console_lines)
    ROS_INFO("[CONTROL] Publish: steer=%f [rad], velocity=%f [m/s]", static_cast<double>(steer_out),
             static_cast<double>(speed_out));
  if (!rec.goal_reached)
    return true;
  publishFloat(pub.speed, 0.0f);
  publishFloat(pub.steer, 0.0f);
  ROS_INFO("Goal reached. Distance to goal: %f", rec.goal_distance);
  return false;
}

// One turn of the loop: the callbacks, the tick, its messages.
node_support::TickEnd runTick(BenchTick* tick, const Publishers& pub, BenchRecord::RecordFile* record,
                              BenchDiagnostics::ControllerStatus* diagnostics)
{
  using node_support::TickEnd;
  ros::spinOnce();
  if (!tick->poseComplete())
    return TickEnd::kAgain;
  const VehicleWork::BenchRecord rec = tick->step(ros::Time::now().toSec());
  if (!rec.has_track)
  {
    ROS_WARN_THROTTLE(1.0, "No valid track from /mpc/path_input yet, keep waiting...");
    return TickEnd::kSleep;
  }
  record->writeLine(rec.state.x, rec.state.y);
  diagnostics->observe(!rec.non_finite, rec.solver_code, rec.goal_distance, rec.clamp_count);
  if (publishTick(rec, pub, tick->config().console_lines))
    return TickEnd::kSleep;
  ros::WallDuration(tick->config().delivery_pause).sleep();
  return TickEnd::kStop;
}

void runLoop(BenchTick* tick, const Publishers& pub, BenchRecord::RecordFile* record,
             BenchDiagnostics::ControllerStatus* diagnostics)
{
  node_support::runAtRate(tick->config().loop_rate, [&] { return runTick(tick, pub, record, diagnostics); });
}

// Every private parameter but the files (config/nmpc_bench_node/schema.yaml);
// false after an error naming each refused one or the rule broken. Names the
// node does not know are warned about.
bool readParameters(VehicleWork::BenchConfig* config)
{
  const ros::NodeHandle priv("~");
  node_support::warnUnknownParams(priv, VehicleWork::benchParamNames());
  node_support::ParamReader params(priv);
  VehicleWork::visitBenchParams(
      config, [&params](const char* name, auto* field, const auto&... check) { params.read(name, field, check...); });
  if (!params.ok())
    return false;
  const std::string broken = VehicleWork::benchParamRuleRefusal(*config);
  if (!broken.empty())
  {
    ROS_ERROR("parameters of %s refused: %s", priv.getNamespace().c_str(), broken.c_str());
    return false;
  }
  params.logChanged();
  return true;
}

// The values the node runs with, defaults included, as its private
// parameters; written once the track is loaded.
void writeParameters(const ros::NodeHandle& priv, VehicleWork::BenchConfig config, const std::string& record_path)
{
  VehicleWork::visitBenchParams(&config, node_support::ParamWriter(priv));
  std::string track = BenchTrack::defaultTrackFile(VEHICLE_WORK_TRACK_DIR);
  priv.getParam("track_filename", track);
  priv.setParam("track_filename", track);
  priv.setParam("record_file", record_path);
  double diagnostic_period = 1.0;
  priv.getParam("diagnostic_period", diagnostic_period);
  priv.setParam("diagnostic_period", diagnostic_period);
}

int runNode()
{
  ros::NodeHandle nh;  // first: the node ends when its last handle goes
  ROS_INFO("Starting controller_nmpc node ...");
  VehicleWork::BenchConfig config;
  if (!readParameters(&config))
    return 1;

  Publishers pub;
  pub.steer = nh.advertise<std_msgs::Float32>("/steering_angle", 10);
  pub.speed = nh.advertise<std_msgs::Float32>("/velocity_command", 10);
  pub.state = nh.advertise<std_msgs::String>("/vehicle_state", 10);  // never published
  Inputs inputs(nh);

  ros::Duration(config.startup_pause).sleep();

  ros::NodeHandle private_nh("~");
  std::string record_path;
  if (!BenchRecord::recordFileParam(private_nh, BENCH_RECORD_DIR, &record_path))
    return 1;
  PathPlanner::Planner planner;
  if (!BenchTrack::loadTrack(private_nh, VEHICLE_WORK_TRACK_DIR, config.v_target, &planner))
    return 1;
  writeParameters(private_nh, config, record_path);

  auto tick = std::make_unique<BenchTick>(config, std::move(planner));
  const NMPC::Parameters& p = config.controller.parameters;
  ROS_INFO("Initializing NMPC controller with dt: %f, pred_horizon: %d, control_horizon: %d", p.dt, p.pred_horizon,
           p.control_horizon);
  ROS_INFO("NMPC control online");
  inputs.tick = tick.get();

  BenchRecord::RecordFile record;
  if (!record.open(record_path))
    ROS_WARN("Failed to open recording file \"%s\"; the car's positions are not recorded.", record_path.c_str());
  BenchDiagnostics::ControllerStatus diagnostics(nh, config.loop_rate);
  runLoop(tick.get(), pub, &record, &diagnostics);
  record.close();
  return 0;
}
}  // namespace

int main(int argc, char** argv)
{
  return node_support::runNode(argc, argv, "controller_nmpc", runNode);
}
