// mpc_sim_node (ROS node "controller_mpc"): drives the kinematic car
// simulator along a track with the iterative linear MPC, 50 times a second.
//
// Start-up: publishers and subscriber, the track from the private parameters,
// the car placed at the track point nearest the origin (waiting for the
// simulator as long as it takes), the controller configured. Each tick: read
// the latest "car_state", sample 39 reference poses, solve, publish
// "cmd_vel", "planned_trajectory" and "predicted_trajectory" in this order.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <node_support/params.h>
#include <ros/package.h>
#include <ros/ros.h>

#include <car_model/car_state.h>
#include <car_model/simulator_reset.h>
#include <controller_mpc/mpc.h>
#include <controller_mpc/path_planner.h>
#include <geometry_msgs/PoseArray.h>
#include <geometry_msgs/Twist.h>

#include "sim_control.h"
#include "tick_messages.h"

car_model::car_state gState;  // latest simulator state, all 0 until the first message
PathPlanner::Planner gPlanner;
MPC::IterativeController gController;
double gVelocity = 2.0;      // reference speed, m/s
double gMinVelocity = 0.5;   // handed to the planner, which does not use it
double gCurvatureK = 150.0;  // handed to the planner, which does not use it

namespace
{
const int kQueueSize = 10;
const double kBrakeAccel = 0.25;     // handed to the planner, not used by it
const double kLoopRate = 50.0;       // Hz
const double kRetryPeriod = 0.1;     // s between reset attempts

SimControl::CarReading carReading(const car_model::car_state& s)
{
  return SimControl::CarReading{ s.x, s.y, s.v_x, s.v_y, s.phi };
}
}  // namespace

void initializeMPC()
{
  const SimControl::MPCConfiguration c = SimControl::mpcConfiguration();
  gController.initialize(c.parameters, c.model, c.constraint, c.weights);
}

void stateCallback(const car_model::car_state::ConstPtr& state)
{
  // A reading with NaN or infinity would reach the nearest-point search and
  // the QP; the last good state stays in use instead.
  if (!SimControl::isFinite(carReading(*state)))
  {
    ROS_WARN_THROTTLE(1.0, "Ignoring a car_state with a non-finite field; the previous state stays in use.");
    return;
  }
  gState = *state;
}

// Asks the simulator to place the car at the track point nearest the world
// origin, with the track's heading there; retries every 0.1 s until the
// "simulator_reset" service answers or ROS shuts down.
void resetSimulator()
{
  ros::NodeHandle nh;
  ros::ServiceClient reset_client = nh.serviceClient<car_model::simulator_reset>("simulator_reset");
  bool waiting_reported = false;
  while (ros::ok())
  {
    PathPlanner::PoseStamped initial_state{};
    std::vector<PathPlanner::PoseStamped> poses;
    gPlanner.getPath(initial_state, 0.0, 0.0, 0.0, 0.0, 1.0, 1, &poses);

    car_model::simulator_reset simulator_reset_srv;
    simulator_reset_srv.request.x = poses[0].x;
    simulator_reset_srv.request.y = poses[0].y;
    simulator_reset_srv.request.yaw = poses[0].yaw;
    if (reset_client.call(simulator_reset_srv))
      break;

    if (!waiting_reported)
    {
      ROS_INFO("Waiting for the simulator_reset service.");
      waiting_reported = true;
    }
    ros::Duration(kRetryPeriod).sleep();
    ros::spinOnce();
  }
  ros::Duration(kRetryPeriod).sleep();
}

namespace
{
int runNode(int argc, char** argv)
{
  ros::init(argc, argv, "controller_mpc");
  ros::NodeHandle nh;

  ros::Publisher cmd_vel_pub = nh.advertise<geometry_msgs::Twist>("cmd_vel", kQueueSize);
  ros::Publisher trajectory_pub = nh.advertise<geometry_msgs::PoseArray>("planned_trajectory", kQueueSize);
  ros::Publisher prediction_pub = nh.advertise<geometry_msgs::PoseArray>("predicted_trajectory", kQueueSize);
  ros::Subscriber state_sub = nh.subscribe("car_state", kQueueSize, stateCallback);

  ros::NodeHandle nh_priv("~");
  node_support::ParamReader params(nh_priv);
  std::string track_filename = ros::package::getPath("car_model") + "/tracks/racetrack01.txt";
  double track_scale = 0.0025;
  params.read("track_filename", &track_filename, node_support::StringCheck::NonEmpty);
  // Without a spline there is no reset pose and no reference to follow.
  params.read("track_scale", &track_scale, node_support::DoubleRange::nonZero());
  if (!params.ok())
    return 1;
  params.logChanged();
  if (!gPlanner.loadPath(track_filename, track_scale))
  {
    ROS_ERROR("Cannot load track file \"%s\".", track_filename.c_str());
    return 1;
  }
  if (gPlanner.waypoints_.size() < 2)
  {
    ROS_ERROR("Track file \"%s\" holds fewer than two points.", track_filename.c_str());
    return 1;
  }

  resetSimulator();
  initializeMPC();

  ROS_INFO("MPC controller online.");
  double last_steer_angle = 0.0;
  double last_accel = 0.0;
  ros::Rate rate(kLoopRate);

  const SimControl::ReferenceSettings reference{ gVelocity, gMinVelocity, gCurvatureK, kBrakeAccel };
  std::vector<PathPlanner::PoseStamped> track;
  MPC::ControlOutput control_output{};
  std::vector<MPC::State> prediction_output;
  while (ros::ok())
  {
    if (!SimControl::controlStep(carReading(gState), reference, &gPlanner, &gController, &last_steer_angle,
                                 &last_accel, &track, &control_output, &prediction_output))
      ROS_WARN_THROTTLE(1.0,
                        "MPC answer is not finite (steer %g, accel %g, solver code %d); "
                        "sending the previous command again (steer %g, accel %g).",
                        control_output.steer, control_output.accel, control_output.error_code, last_steer_angle,
                        last_accel);

    SimControl::publishTick(cmd_vel_pub, trajectory_pub, prediction_pub, last_steer_angle, last_accel, track,
                            prediction_output);

    rate.sleep();
    ros::spinOnce();
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv)
{
  // ROS reports bad names and remappings by exceptions; they end the node
  // with a message instead of an abort.
  try
  {
    return runNode(argc, argv);
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "controller_mpc: %s\n", e.what());
    return 1;
  }
}
