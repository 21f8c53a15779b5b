/*
 * Turns acceleration and steering messages into the motion of a kinematic car and publishes its
 * pose and velocities. An accepted message only stores the command and stamps the watch; tick()
 * later judges its age, advances the state under it, or brakes when it is stale, and publishes.
 * The start and the reset service share placeAt(), which replaces state, command and watch
 * together. Noise is added to outgoing poses only and does not feed back into the motion.
 */
#include "car_simulator_node.h"

#include <cmath>

#include <car_model/car_state.h>
#include <car_model/simulator_reset.h>
#include <geometry_msgs/Twist.h>
#include <ros/ros.h>

#include <planner_core/angles.h>
#include "sim_settings.h"
#include "true_state.h"
#include "vehicle_sim/command_guard.h"
#include "vehicle_sim/kinematic_car.h"
#include "vehicle_sim/reset_check.h"

namespace vehicle_sim
{
namespace
{

class CarSimulatorNode
{
public:
  CarSimulatorNode(ros::NodeHandle& nh, const SimSettings& settings)
      : noise_(settings.noise),
        timeout_s_(settings.command_timeout_s),
        watch_(settings.command_timeout_s),
        true_state_(nh)
  {
    // Leaves the watch without a command, so the car stands still, and no stale warning appears,
    // until the first accepted cmd_vel.
    placeAt(settings.initial_x, settings.initial_y, settings.initial_yaw);
    state_pub_ = nh.advertise<car_model::car_state>("car_state", 10);
    cmd_sub_ = nh.subscribe("cmd_vel", 10, &CarSimulatorNode::onCommand, this);
    reset_srv_ = nh.advertiseService("simulator_reset", &CarSimulatorNode::onReset, this);
  }

  void tick(double dt)
  {
    const double now = ros::Time::now().toSec();
    // A copy, so that the stored command stays as received and stop is decided anew at each tick.
    // The last steering still applies while the car brakes.
    AccelCommand applied = command_;
    applied.stop = !watch_.fresh(now);
    if (watch_.justWentStale(now))
    {
      ROS_WARN("no command on cmd_vel for %.2f s: braking to a stop", timeout_s_);
    }
    if (!stepKinematicCar(params_, applied, dt, &state_))
    {
      // A failed step leaves state_ as it was, so the speed has to be zeroed here; the car then
      // stands at its last good pose.
      state_.v = 0.0;
      ROS_ERROR_THROTTLE(1.0, "car model left the finite range; the car was stopped in place");
    }
    publish();
  }

private:
  void placeAt(double x, double y, double yaw)
  {
    state_ = KinematicCarState{};
    state_.x = x;
    state_.y = y;
    state_.yaw = HeadingWrap::halfOpen(yaw);
    // The cleared watch alone would stop the car, but the old steering would come back at the next
    // tick.
    command_ = AccelCommand{};
    watch_.clear();
  }

  void onCommand(const geometry_msgs::Twist::ConstPtr& msg)
  {
    const CommandCheck accel = checkCommandValue(msg->linear.x, sanity_.max_abs_accel);
    const CommandCheck steer = checkCommandValue(msg->angular.z, sanity_.max_abs_steer);
    // One bad value drops both, so the stored pair comes from a single message. The watch is not
    // stamped either: a stream of bad messages ends in braking, as silence does.
    if (accel != CommandCheck::kOk || steer != CommandCheck::kOk)
    {
      ROS_WARN_THROTTLE(1.0, "ignoring cmd_vel: acceleration %g is %s, steering %g is %s", msg->linear.x,
                        describeCheck(accel), msg->angular.z, describeCheck(steer));
      return;
    }
    command_.accel = msg->linear.x;
    command_.steer = msg->angular.z;
    watch_.accept(ros::Time::now().toSec());
  }

  bool onReset(car_model::simulator_reset::Request& req, car_model::simulator_reset::Response&)
  {
    // Positions are bounded like the start pose parameters.
    const std::string problem = resetPoseProblem(req.x, req.y, req.yaw);
    if (!problem.empty())
    {
      // exactText() because %g would show a refused 1000001 as 1e+06, which looks like the bound
      // itself.
      ROS_WARN("refusing simulator_reset to (%s, %s, %s): %s", exactText(req.x).c_str(), exactText(req.y).c_str(),
               exactText(req.yaw).c_str(), problem.c_str());
      return false;
    }
    placeAt(req.x, req.y, req.yaw);
    ROS_INFO("simulator reset: car at (%.3f, %.3f), heading %.4f rad, at rest", req.x, req.y, state_.yaw);
    // Draws noise like a tick does, so a reset moves the noise sequence on by one sample.
    publish();
    return true;
  }

  void publish()
  {
    const PoseOffset n = noise_.sample();
    const BodyVelocity body = bodyVelocity(params_, state_);
    car_model::car_state msg;
    msg.x = state_.x + n.dx;
    msg.y = state_.y + n.dy;
    // Noise can carry the heading over the edge: 3.14 + 0.01 goes out as about -3.133.
    msg.phi = HeadingWrap::halfOpen(state_.yaw + n.dyaw);
    msg.v_x = body.v_x;
    msg.v_y = body.v_y;
    msg.r = body.r;
    state_pub_.publish(msg);
    true_state_.publish({state_.x, state_.y, state_.yaw, body.v_x, body.v_y, body.r, state_.steer}, ros::Time::now());
  }

  // The step and bodyVelocity() have to share these values, or the published velocities would not
  // match the motion.
  KinematicCarParams params_;
  CommandSanity sanity_;
  PoseNoise noise_;
  double timeout_s_;
  CommandWatch watch_;
  TrueStatePublisher true_state_;
  KinematicCarState state_;
  AccelCommand command_;
  ros::Publisher state_pub_;
  ros::Subscriber cmd_sub_;
  ros::ServiceServer reset_srv_;
};

}  // namespace

int runCarSimulatorNode()
{
  ros::NodeHandle nh;
  ros::NodeHandle priv("~");
  SimSettings defaults;
  defaults.rate_hz = 100.0;
  SimSettings settings;
  // Checked before the node object exists, so invalid settings never get as far as advertising a
  // topic.
  if (!readSimSettings(priv, defaults, &settings))
    return 1;
  CarSimulatorNode node(nh, settings);
  ROS_INFO("car simulator at (%.3f, %.3f), heading %.4f rad; state at %.1f Hz", settings.initial_x, settings.initial_y,
           settings.initial_yaw, settings.rate_hz);
  runSimLoop(settings.rate_hz, [&node](double dt) { node.tick(dt); });
  return 0;
}

}  // namespace vehicle_sim
