// On-vehicle NMPC node "controller_nmpc": tracks the recorded track with the
// iterative nonlinear MPC and publishes the desired speed and steering angle
// for the relay node. Between pose messages the node drives on its own
// vehicle model, so it also runs without any pose source. The tick itself is
// VehicleWork::VehicleTick; this file converts messages, publishes and keeps
// time.
#include <iostream>
#include <memory>
#include <string>

#include <geometry_msgs/PoseArray.h>
#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/TwistStamped.h>
#include <nav_msgs/Path.h>
#include <ros/package.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <std_msgs/String.h>
#include <tf2_ros/transform_broadcaster.h>
#include <tracking_msgs/TickRecord.h>

#include <node_support/input_clock.h>
#include <node_support/node_main.h>
#include <node_support/param_namespace.h>
#include <node_support/params.h>
#include <node_support/rate_loop.h>
#include <vehicle_work/vehicle_params.h>

#include <node_common/pose_topics.h>

#include "pose_frames.h"
#include "vehicle_diagnostics.h"
#include "vehicle_messages.h"
#include "vehicle_tick.h"
#include "vehicle_tuning_server.h"

#ifndef VEHICLE_WORK_TRACK_DIR
#define VEHICLE_WORK_TRACK_DIR ""
#endif

namespace
{
using VehicleWork::VehicleRecord;
using VehicleWork::VehicleTick;

std::string trackFile()
{
  const std::string dir = VEHICLE_WORK_TRACK_DIR;
  return (dir.empty() ? ros::package::getPath("vehicle_work") + "/tracks" : dir) + "/test_c.txt";
}

struct Publishers
{
  ros::Publisher desired_status, planned, predicted, ref_road, vehicle_state, real_road, record;
};

// What the node adds beside its built-in topics: the typed record, the
// transform map -> the controller's pose (under its own frame name, apart
// from the simulators' true base_link), the diagnostics.
struct Additions
{
  std::string map_frame = "map";
  std::string estimate_frame = "controller_nmpc_pose";
  tf2_ros::TransformBroadcaster tf;
  std::unique_ptr<VehicleWork::VehicleDiagnostics> diagnostics;
  ros::Publisher speed_profile;  // with the speed profile on
};

// The messages kept from tick to tick.
struct Messages
{
  nav_msgs::Path ref_road;
  nav_msgs::Path real_road;
  geometry_msgs::PoseStamped real_pose;
  geometry_msgs::PoseArray planned, predicted;
  std_msgs::String log;
  tracking_msgs::TickRecord record;
};

// The subscriptions, each handing its value to the tick. They exist from
// the start, so that the pose sources connect early; their callbacks run only
// in the loop's spin, once the tick exists.
struct Inputs
{
  explicit Inputs(ros::NodeHandle& nh)
  {
    speed = nh.subscribe("/vehicle_speed", 10, &Inputs::onSpeed, this);
    angle = nh.subscribe("/vehicle_angle", 10, &Inputs::onAngle, this);
    x = nh.subscribe(PoseTopics::kXTopic, PoseTopics::kQueueSize, &Inputs::onX, this);
    y = nh.subscribe(PoseTopics::kYTopic, PoseTopics::kQueueSize, &Inputs::onY, this);
    yaw = nh.subscribe(PoseTopics::kYawTopic, PoseTopics::kQueueSize, &Inputs::onYaw, this);
  }
  void onSpeed(const geometry_msgs::TwistStamped::ConstPtr& msg)
  {
    if (tick_ != nullptr && tick_->onSpeedFeedback(msg->twist.linear.x, clock_->nowSeconds()))
      ROS_WARN("Abnormal speed feedback: %f", msg->twist.linear.x);
  }
  void onAngle(const geometry_msgs::TwistStamped::ConstPtr& msg)
  {
    if (tick_ != nullptr)
      tick_->onSteeringFeedback(msg->twist.angular.x, clock_->nowSeconds());
  }
  void onX(const std_msgs::Float32::ConstPtr& msg)
  {
    if (tick_ != nullptr)
      tick_->onPoseX(msg->data, clock_->nowSeconds());
  }
  void onY(const std_msgs::Float32::ConstPtr& msg)
  {
    if (tick_ != nullptr)
      tick_->onPoseY(msg->data, clock_->nowSeconds());
  }
  void onYaw(const std_msgs::Float32::ConstPtr& msg)
  {
    if (tick_ != nullptr)
      tick_->onPoseYaw(msg->data, clock_->nowSeconds());
  }

  VehicleTick* tick_ = nullptr;
  // Input times and the tick's time, on one clock (monotonic on wall time).
  node_support::InputClock* clock_ = nullptr;
  ros::Subscriber speed, angle, x, y, yaw;
};

// A start-up marker ("here", ...): on standard output with the console
// lines, else at debug level.
void marker(const VehicleWork::VehicleConfig& config, const std::string& text)
{
  if (config.console_lines)
    std::cout << text << std::endl;
  else
    ROS_DEBUG("%s", text.c_str());
}

void printTrack(const VehicleWork::VehicleConfig& config, const PathPlanner::Planner& planner)
{
  for (size_t i = 0; i < planner.waypoints_.size(); ++i)
  {
    if (config.console_lines)
      std::cout << "Track[" << i << "]: x=" << planner.waypoints_[i].x << ", y=" << planner.waypoints_[i].y << '\n';
    else
      ROS_DEBUG("Track[%zu]: x=%g, y=%g", i, planner.waypoints_[i].x, planner.waypoints_[i].y);
  }
}

geometry_msgs::TwistStamped command(double speed, double steer_deg)
{
  geometry_msgs::TwistStamped cmd;
  cmd.twist.linear.x = speed;
  cmd.twist.angular.x = steer_deg;
  return cmd;
}

// Each safety stop's beginning and end, once.
void logSafetyStops(const VehicleTick& tick, const VehicleWork::SafetyVerdict& v)
{
  for (int i = 0; i < VehicleWork::kSafetyStops; ++i)
  {
    const auto stop = static_cast<VehicleWork::SafetyStop>(i);
    if (v.began[i])
      ROS_WARN("%s", VehicleWork::safetyStopBeganLine(stop, v, tick.config().safety).c_str());
    if (v.ended[i])
      ROS_INFO("%s", VehicleWork::safetyStopEndedLine(stop, v).c_str());
  }
}

void publishAdditions(const VehicleRecord& rec, const Publishers& pub, Messages* msgs, Additions* add)
{
  const ros::Time stamp = ros::Time::now();
  VehicleMessages::tickRecord(rec, stamp, &msgs->record);
  pub.record.publish(msgs->record);
  // A pose that is not a number is no transform: every listener would drop it.
  if (VehicleWork::broadcastablePose(rec.x, rec.y, rec.yaw))
    add->tf.sendTransform(VehicleMessages::poseTransform(rec, stamp, add->map_frame, add->estimate_frame));
  else
    ROS_WARN_THROTTLE(1.0, "Pose (%f, %f, %f) not finite: no transform %s -> %s this tick", rec.x, rec.y, rec.yaw,
                      add->map_frame.c_str(), add->estimate_frame.c_str());
  add->diagnostics->observe(rec);
}

// Publishes one tick's messages; false when the goal ended the run (the stop
// command is then queued).
bool publishTick(const VehicleTick& tick, VehicleRecord rec, double t_tick, const Publishers& pub, Messages* msgs,
                 Additions* add)
{
  logSafetyStops(tick, rec.safety);
  if (rec.lap > 0)
    ROS_INFO("Lap %d: %.3f s", rec.lap, rec.lap_time_s);
  msgs->real_pose.pose.position.x = rec.x;
  msgs->real_pose.pose.position.y = rec.y;
  msgs->real_road.poses.push_back(msgs->real_pose);
  pub.real_road.publish(msgs->real_road);
  if (rec.steer_corrected)
    ROS_WARN("Steer output limited or NaN corrected");

  pub.desired_status.publish(command(rec.speed_command, rec.steer_deg));
  rec.log.t_tick = (VehicleWork::processorMicros() - t_tick) / 1000000;
  VehicleCycle::formatLogLine(rec.log, &msgs->log.data);
  pub.vehicle_state.publish(msgs->log);
  publishAdditions(rec, pub, msgs, add);

  if (rec.goal_reached)
  {
    pub.desired_status.publish(command(0.0, 0.0));
    std::cout << "goal" << std::endl;
    return false;
  }
  VehicleMessages::plannedTrajectory(tick.reference(), &msgs->planned);
  pub.planned.publish(msgs->planned);
  VehicleMessages::predictedTrajectory(tick.predictedPath(), &msgs->predicted);
  pub.predicted.publish(msgs->predicted);
  pub.ref_road.publish(msgs->ref_road);
  return true;
}

Publishers advertise(ros::NodeHandle& nh)
{
  Publishers pub;
  pub.desired_status = nh.advertise<geometry_msgs::TwistStamped>("/desired_status", 10);
  pub.planned = nh.advertise<geometry_msgs::PoseArray>("planned_trajectory", 10);
  pub.predicted = nh.advertise<geometry_msgs::PoseArray>("predicted_trajectory", 10);
  pub.ref_road = nh.advertise<nav_msgs::Path>("/ref_road", 10);
  pub.vehicle_state = nh.advertise<std_msgs::String>("/vehicle_state", 10);
  pub.record = nh.advertise<tracking_msgs::TickRecord>("/vehicle_record", 10);
  return pub;
}

// The track, or nullptr after saying why there is none.
std::unique_ptr<PathPlanner::Planner> loadTrack(const std::string& path, double resample_spacing, bool drive_loops)
{
  auto planner = std::make_unique<PathPlanner::Planner>();
  // The control cycle needs a whole track: without one the planner has no
  // spline to search, so the node stops here instead of steering on nothing.
  std::string refusal;
  if (VehicleWork::loadVehicleTrack(path, planner.get(), resample_spacing, drive_loops, &refusal) !=
      VehicleWork::TrackLoad::ok)
  {
    ROS_ERROR("%s: the node does not run without a whole, usable track", refusal.c_str());
    return nullptr;
  }
  const std::string warning = PathPlanner::trackWarning(path, planner->load_report_);
  if (!warning.empty())
    ROS_WARN("%s", warning.c_str());
  const std::string unwritten = PathPlanner::unwrittenFilesWarning(*planner);
  if (!unwritten.empty())
    ROS_WARN("%s", unwritten.c_str());
  return planner;
}

// One turn of the loop: the callbacks, the tick, its messages.
node_support::TickEnd runTick(VehicleTick* tick, node_support::InputClock* clock, const Publishers& pub, Messages* msgs,
                              Additions* add)
{
  const double t_tick = VehicleWork::processorMicros();
  ros::spinOnce();
  if (publishTick(*tick, tick->step(clock->nowSeconds()), t_tick, pub, msgs, add))
    return node_support::TickEnd::kSleep;
  // The stop command was only queued; let it leave before the process ends.
  ros::WallDuration(0.2).sleep();
  return node_support::TickEnd::kStop;
}

void runLoop(VehicleTick* tick, node_support::InputClock* clock, const Publishers& pub, Messages* msgs, Additions* add)
{
  VehicleWork::TuningServer tuning(ros::NodeHandle("~"), [tick](const ProfileFile::Entries& values)
                                   { return VehicleWork::retuneByName(tick, values); });
  node_support::runAtRate(tick->config().loop_rate, [&] { return runTick(tick, clock, pub, msgs, add); });
}

// Every private parameter (config/nmpc_vehicle_node/schema.yaml): the
// tick's with the safety stops, the track file and the additions' frames;
// each defaults to the built-in value (the stops off). False after an error
// naming each refused one or the rule broken. Names the node does not know
// are warned about.
bool readParameters(const ros::NodeHandle& priv, VehicleWork::VehicleConfig* config, Additions* add, std::string* track,
                    double* diagnostic_period)
{
  node_support::warnUnknownParams(priv, VehicleWork::vehicleParamNames());
  node_support::ParamReader params(priv);
  params.read("track_filename", track, node_support::StringCheck::NonEmpty);
  VehicleWork::visitVehicleParams(
      config, [&params](const char* name, auto* field, const auto&... check) { params.read(name, field, check...); });
  params.read("map_frame", &add->map_frame, node_support::StringCheck::NonEmpty);
  params.read("estimate_frame", &add->estimate_frame, node_support::StringCheck::NonEmpty);
  // diagnostic_updater reads it itself.
  params.read("diagnostic_period", diagnostic_period, node_support::DoubleRange::positive());
  if (!params.ok())
    return false;
  const std::string broken = VehicleWork::vehicleParamRuleRefusal(*config);
  if (!broken.empty())
  {
    ROS_ERROR("parameters of %s refused: %s", priv.getNamespace().c_str(), broken.c_str());
    return false;
  }
  const std::string frames = VehicleWork::frameRefusal(add->map_frame, add->estimate_frame);
  if (!frames.empty())
  {
    ROS_ERROR("%s", frames.c_str());
    return false;
  }
  params.logChanged();
  return true;
}

// The values the node runs with, defaults included, as its private
// parameters (rosparam get /controller_nmpc lists them all); written once
// the track is loaded, so that a start that fails leaves nothing behind.
void writeParameters(const ros::NodeHandle& priv, VehicleWork::VehicleConfig config, const Additions& add,
                     const std::string& track, double diagnostic_period)
{
  VehicleWork::visitVehicleParams(&config, node_support::ParamWriter(priv));
  priv.setParam("track_filename", track);
  priv.setParam("map_frame", add.map_frame);
  priv.setParam("estimate_frame", add.estimate_frame);
  priv.setParam("diagnostic_period", diagnostic_period);
}

int runNode()
{
  ros::NodeHandle nh("");
  VehicleWork::VehicleConfig config;
  Additions add;
  std::string path = trackFile();
  double diagnostic_period = 1.0;
  if (!readParameters(ros::NodeHandle("~"), &config, &add, &path, &diagnostic_period))
    return 1;
  marker(config, "here");
  Publishers pub = advertise(nh);
  node_support::InputClock clock;
  Inputs inputs(nh);
  inputs.clock_ = &clock;
  pub.real_road = nh.advertise<nav_msgs::Path>("/real_road", 10);
  marker(config, "here2");

  ros::Duration(0.5).sleep();

  std::unique_ptr<PathPlanner::Planner> planner = loadTrack(path, config.resample_spacing, config.drive_loops);
  if (!planner)
    return 1;
  writeParameters(ros::NodeHandle("~"), config, add, path, diagnostic_period);
  printTrack(config, *planner);
  marker(config, "here3");
  marker(config, "Loaded path points:");
  auto tick = std::make_unique<VehicleTick>(config, std::move(*planner), &std::cout);
  if (!tick->problem().empty())
  {
    ROS_ERROR("Track file %s: %s; the node does not run", path.c_str(), tick->problem().c_str());
    return 1;
  }
  if (!tick->warning().empty())
    ROS_WARN("Track file %s: %s", path.c_str(), tick->warning().c_str());
  if (!tick->speedProfile().empty())
  {
    // Latched: rviz and a recording get the profile whenever they join.
    add.speed_profile = nh.advertise<visualization_msgs::Marker>("speed_profile", 1, true);
    add.speed_profile.publish(
        VehicleMessages::speedProfileMarker(tick->planner(), tick->speedProfile(), add.map_frame, ros::Time::now()));
  }
  if (config.laps > 0 && !tick->countsLaps())
    ROS_WARN(
        "laps %d: track file %s is not driven as a loop with the speed profile (closed track, drive_loops "
        "and speed_profile on); the goal is its end",
        config.laps, path.c_str());
  inputs.tick_ = tick.get();
  add.diagnostics = std::make_unique<VehicleWork::VehicleDiagnostics>(nh, *tick, &clock);

  ROS_INFO("------------------NMPC control online---------");
  marker(config, "here5");
  Messages msgs;
  msgs.ref_road = VehicleMessages::referenceRoad(tick->planner().knot_x_, tick->planner().knot_y_, ros::Time::now());
  marker(config, "here202");
  VehicleMessages::drivenPath(ros::Time::now(), &msgs.real_road, &msgs.real_pose);
  runLoop(tick.get(), &clock, pub, &msgs, &add);
  return 0;
}
}  // namespace

int main(int argc, char** argv)
{
  return node_support::runNode(argc, argv, "controller_nmpc", runNode);
}
