// mpc_sim_node (ROS node "controller_mpc"): drives the kinematic car
// simulator along a track with the iterative linear MPC, 50 times a second
// (loop_rate).
//
// Start-up: publishers and subscriber, every constant from the private
// parameters (a refused value ends the node with status 1), the track,
// the controller configured, the car placed at the track point nearest the
// origin (waiting for the simulator as long as it takes; a simulator that
// keeps refusing the pose ends the node with status 1). Each tick: read the
// latest "car_state", sample pred_horizon - 1 (39) reference poses, solve,
// publish "cmd_vel", "planned_trajectory" and "predicted_trajectory" in this
// order. The tick
// itself is SimControl::SimTick; this file converts messages, publishes and
// keeps time.
#include <memory>
#include <string>

#include <node_support/node_main.h>
#include <node_support/params.h>
#include <node_support/rate_loop.h>
#include <ros/package.h>
#include <ros/ros.h>

#include <car_model/car_state.h>
#include <car_model/simulator_reset.h>
#include <geometry_msgs/PoseArray.h>
#include <geometry_msgs/Twist.h>

#include <car_model/sim_params.h>
#include <node_support/param_namespace.h>
#include "reset_retry.h"
#include "sim_tick.h"
#include "tick_messages.h"

namespace
{
using SimControl::SimTick;

const int kQueueSize = 10;

// The simulator's state messages, handed to the tick. The subscription
// exists from the start; its callback runs in the spins, once the tick exists.
struct Inputs
{
  explicit Inputs(ros::NodeHandle& nh) { state = nh.subscribe("car_state", kQueueSize, &Inputs::onState, this); }
  void onState(const car_model::car_state::ConstPtr& s)
  {
    if (tick == nullptr)
      return;
    // The last good state stays in use instead.
    if (!tick->onCarState(SimControl::CarReading{s->x, s->y, s->v_x, s->v_y, s->phi}, ros::Time::now().toSec()))
      ROS_WARN_THROTTLE(1.0, "Ignoring a car_state with a non-finite field; the previous state stays in use.");
  }

  SimTick* tick = nullptr;
  ros::Subscriber state;
};

// Asks the simulator to place the car at the tick's reset pose; retries
// every retry period until the "simulator_reset" service answers or ROS
// shuts down. A simulator that refuses the pose is asked again a few times,
// each refusal logged; false after the last (SimControl::ResetRetry).
bool resetSimulator(SimTick* tick)
{
  ros::NodeHandle nh;
  ros::ServiceClient reset_client = nh.serviceClient<car_model::simulator_reset>("simulator_reset");
  const double retry_period = tick->config().retry_period;
  SimControl::ResetRetry retry(tick->config().max_reset_refusals);
  bool waiting_reported = false;
  while (ros::ok())
  {
    const PathPlanner::PoseStamped pose = tick->resetPose();
    car_model::simulator_reset simulator_reset_srv;
    simulator_reset_srv.request.x = pose.x;
    simulator_reset_srv.request.y = pose.y;
    simulator_reset_srv.request.yaw = pose.yaw;
    const bool accepted = reset_client.call(simulator_reset_srv);
    const SimControl::ResetOutcome outcome = accepted                ? SimControl::ResetOutcome::Accepted
                                             : reset_client.exists() ? SimControl::ResetOutcome::Refused
                                                                     : SimControl::ResetOutcome::Unavailable;
    const SimControl::ResetNext next = retry.after(outcome);
    if (next == SimControl::ResetNext::Done)
      break;
    const std::string shown = "(" + node_support::exactNumber(pose.x) + ", " + node_support::exactNumber(pose.y) +
                              ", " + node_support::exactNumber(pose.yaw) + ")";
    if (outcome == SimControl::ResetOutcome::Refused)
      ROS_WARN(
          "The simulator refused to place the car at the start pose %s, the track point nearest the origin "
          "(refusal %d of %d; the simulator's log says why).",
          shown.c_str(), retry.refusals(), retry.maxRefusals());
    if (next == SimControl::ResetNext::GiveUp)
    {
      ROS_ERROR("Giving up after %d refused resets: the simulator does not take the start pose %s.", retry.refusals(),
                shown.c_str());
      return false;
    }
    if (outcome == SimControl::ResetOutcome::Unavailable && !waiting_reported)
    {
      ROS_INFO("Waiting for the simulator_reset service.");
      waiting_reported = true;
    }
    ros::Duration(retry_period).sleep();
    ros::spinOnce();
  }
  ros::Duration(retry_period).sleep();
  return true;
}

// Every private parameter (config/mpc_sim_node/schema.yaml): the tick's and
// the track file. False after an error naming each refused one or the rule
// broken; otherwise the parameters away from their defaults are logged,
// once. Names the node does not know are warned about.
bool readParameters(SimControl::SimConfig* config, std::string* track_filename)
{
  const ros::NodeHandle priv("~");
  node_support::warnUnknownParams(priv, SimControl::simParamNames());
  node_support::ParamReader params{priv};
  params.read("track_filename", track_filename, node_support::StringCheck::NonEmpty);
  SimControl::visitSimParams(
      config, [&params](const char* name, auto* field, const auto&... check) { params.read(name, field, check...); });
  if (!params.ok())
    return false;
  const std::string broken = SimControl::simParamRuleRefusal(*config);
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
void writeParameters(SimControl::SimConfig config, const std::string& track_filename)
{
  const ros::NodeHandle priv("~");
  SimControl::visitSimParams(&config, node_support::ParamWriter(priv));
  priv.setParam("track_filename", track_filename);
}

// The track of track_filename at the configured scale, or nullptr after
// saying why not.
std::unique_ptr<PathPlanner::Planner> loadTrack(const std::string& track_filename, double track_scale)
{
  auto planner = std::make_unique<PathPlanner::Planner>();
  const bool loaded = planner->loadPath(track_filename, track_scale);
  std::string refusal = PathPlanner::trackRefusal(track_filename, planner->load_report_);
  if (!loaded && refusal.empty())
    refusal = "Track file " + track_filename + " was refused";
  if (!refusal.empty())
  {
    ROS_ERROR("%s: the node does not run without a whole, usable track.", refusal.c_str());
    return nullptr;
  }
  const std::string warning = PathPlanner::trackWarning(track_filename, planner->load_report_);
  if (!warning.empty())
    ROS_WARN("%s", warning.c_str());
  return planner;
}

struct Publishers
{
  ros::Publisher cmd_vel, trajectory, prediction;
};

// One turn of the loop: the callbacks, the step and its messages. Each tick
// drives on the state that arrived before it: the first on what came with
// the reset, the later ones on what came during the wait.
node_support::TickEnd runTick(SimTick* tick, const Publishers& pub, bool* first_tick)
{
  if (!*first_tick)
    ros::spinOnce();
  *first_tick = false;
  const SimControl::SimRecord rec = tick->step(ros::Time::now().toSec());
  if (!rec.answered)
    ROS_WARN_THROTTLE(1.0,
                      "MPC answer is not finite (steer %g, accel %g, solver code %d); "
                      "sending the previous command again (steer %g, accel %g).",
                      rec.answer.steer, rec.answer.accel, rec.answer.error_code, rec.steer_command, rec.accel_command);
  SimControl::publishTick(pub.cmd_vel, pub.trajectory, pub.prediction, rec.steer_command, rec.accel_command,
                          tick->track(), tick->prediction());
  return node_support::TickEnd::kSleep;
}

int runNode()
{
  ros::NodeHandle nh;

  Publishers publishers;
  publishers.cmd_vel = nh.advertise<geometry_msgs::Twist>("cmd_vel", kQueueSize);
  publishers.trajectory = nh.advertise<geometry_msgs::PoseArray>("planned_trajectory", kQueueSize);
  publishers.prediction = nh.advertise<geometry_msgs::PoseArray>("predicted_trajectory", kQueueSize);
  Inputs inputs(nh);

  SimControl::SimConfig config;
  std::string track_filename = ros::package::getPath("car_model") + "/tracks/racetrack01.txt";
  if (!readParameters(&config, &track_filename))
    return 1;
  std::unique_ptr<PathPlanner::Planner> planner = loadTrack(track_filename, config.track_scale);
  if (!planner)
    return 1;
  writeParameters(config, track_filename);
  SimTick tick(config, std::move(*planner));
  inputs.tick = &tick;
  if (!resetSimulator(&tick))
    return 1;

  ROS_INFO("MPC controller online.");
  bool first_tick = true;
  node_support::runAtRate(config.loop_rate, [&] { return runTick(&tick, publishers, &first_tick); });
  return 0;
}
}  // namespace

int main(int argc, char** argv)
{
  return node_support::runNode(argc, argv, "controller_mpc", runNode);
}
