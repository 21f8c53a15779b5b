/*
 * Runs the dynamic car behind separate speed and steering topics, whose names and message type
 * come from the wiring, and publishes its pose as three plain numbers. Message handlers screen and
 * store values; tick() copies the stored command, replaces a stale speed by zero, advances the car
 * and publishes. Only the speed has a watch, so losing it stops the car while the steering holds
 * its last value. At startup the parameters are built from a named variant, then overridden
 * singly, then checked as a whole.
 */
#include "dynamic_car_node.h"

#include <cmath>
#include <string>

#include <geometry_msgs/Point.h>
#include <ros/ros.h>
#include <std_msgs/Float32.h>
#include <std_msgs/Float64.h>

#include <planner_core/angles.h>
#include "sim_settings.h"
#include "true_state.h"
#include "vehicle_sim/car_variants.h"
#include "vehicle_sim/command_guard.h"
#include "vehicle_sim/dynamic_car.h"

namespace vehicle_sim
{
namespace
{

class DynamicCarNode
{
public:
  DynamicCarNode(ros::NodeHandle& nh, const DynamicCarWiring& wiring, const SimSettings& settings,
                 const DynamicCarParams& params)
      : wiring_(wiring),
        params_(params),
        noise_(settings.noise),
        timeout_s_(settings.command_timeout_s),
        speed_watch_(settings.command_timeout_s),
        true_state_(nh)
  {
    state_.x = settings.initial_x;
    state_.y = settings.initial_y;
    // Brings the start heading into the range that stepDynamicCar() keeps afterwards.
    state_.yaw = HeadingWrap::halfOpen(settings.initial_yaw);
    // The leading slash makes these names global, whereas sim/push below follows the node's
    // namespace.
    x_pub_ = nh.advertise<std_msgs::Float32>("/the_x", 10);
    y_pub_ = nh.advertise<std_msgs::Float32>("/the_y", 10);
    yaw_pub_ = nh.advertise<std_msgs::Float32>("/yaw", 10);
    push_sub_ = nh.subscribe<geometry_msgs::Point>(
        "sim/push", 10, [this](const geometry_msgs::Point::ConstPtr& m) { onPush(m->x, m->y); });
    // ROS connects a publisher and a subscriber only when their message types match, so this
    // choice has to agree with whoever sends the commands.
    if (wiring.float64_commands)
    {
      subscribeCommands<std_msgs::Float64>(nh);
    }
    else
    {
      subscribeCommands<std_msgs::Float32>(nh);
    }
  }

  void tick(double dt)
  {
    const double now = ros::Time::now().toSec();
    // A copy, so that the zero speed of a stale command does not overwrite the stored one.
    DrivingCommand applied = command_;
    if (!speed_watch_.fresh(now))
      applied.speed = 0.0;
    if (speed_watch_.justWentStale(now))
    {
      ROS_WARN("no speed command on %s for %.2f s: braking to a stop", wiring_.speed_topic.c_str(), timeout_s_);
    }
    if (!stepDynamicCar(params_, applied, dt, &state_))
    {
      ROS_ERROR_THROTTLE(1.0, "car model left the finite range; the car was stopped in place");
    }
    publish();
  }

private:
  // Both message types carry their number in a field named data. It is widened to double on the
  // way into the handlers, so nothing after this point depends on the type received.
  template <class Msg>
  void subscribeCommands(ros::NodeHandle& nh)
  {
    speed_sub_ =
        nh.subscribe<Msg>(wiring_.speed_topic, 10, [this](const typename Msg::ConstPtr& m) { onSpeed(m->data); });
    steer_sub_ =
        nh.subscribe<Msg>(wiring_.steer_topic, 10, [this](const typename Msg::ConstPtr& m) { onSteer(m->data); });
  }

  // true when value passes the sanity check; warns otherwise, at most once a
  // second per topic.
  static bool sane(double value, double max_abs, const char* what, const std::string& topic, Throttle* warnings)
  {
    const CommandCheck check = checkCommandValue(value, max_abs);
    if (check == CommandCheck::kOk)
      return true;
    // Asked only for refused values, so good commands do not use up the allowance.
    if (warnings->allow(ros::Time::now().toSec()))
    {
      ROS_WARN("ignoring %s command %g on %s: %s", what, value, topic.c_str(), describeCheck(check));
    }
    return false;
  }

  void onSpeed(double value)
  {
    // A refused speed does not renew the watch, so a stream of bad values stops the car just as
    // silence does.
    if (!sane(value, sanity_.max_abs_speed, "speed", wiring_.speed_topic, &speed_warnings_))
    {
      return;
    }
    command_.speed = value;
    speed_watch_.accept(ros::Time::now().toSec());
  }

  void onSteer(double value)
  {
    if (!sane(value, sanity_.max_abs_steer, "steering", wiring_.steer_topic, &steer_warnings_))
    {
      return;
    }
    // The speed watch is left alone on purpose of its role: steering messages by themselves must
    // not keep a car driving on an old speed.
    command_.steer = value;
  }

  // A test moves the car where it stands, as a hand would push it.
  void onPush(double dx, double dy)
  {
    // The limit is on the length of the move, not on its parts: (60, 80) is exactly 100 m and
    // passes, (80, 80) is about 113 m and is refused.
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::hypot(dx, dy) > 100.0)
    {
      ROS_WARN("ignoring push (%g, %g) on sim/push: not a finite move of at most 100 m", dx, dy);
      return;
    }
    // Only the position jumps; heading, velocities and wheel angle carry on, and the next tick
    // integrates from the new place.
    state_.x += dx;
    state_.y += dy;
  }

  void publish()
  {
    const PoseOffset n = noise_.sample();
    std_msgs::Float32 x, y, yaw;
    // Float32 gets coarser with distance: neighbouring values are about 0.0000005 m apart at 6 m,
    // but 0.0625 m just below 1000000 m.
    x.data = static_cast<float>(state_.x + n.dx);
    y.data = static_cast<float>(state_.y + n.dy);
    // Wrapped after adding the noise, which can push the sum past the edge: -3.14 - 0.01 goes out
    // as about 3.133.
    yaw.data = static_cast<float>(HeadingWrap::halfOpen(state_.yaw + n.dyaw));
    x_pub_.publish(x);
    y_pub_.publish(y);
    yaw_pub_.publish(yaw);
    true_state_.publish({state_.x, state_.y, state_.yaw, state_.v_x, state_.v_y, state_.r, state_.steer},
                        ros::Time::now());
  }

  DynamicCarWiring wiring_;
  DynamicCarParams params_;
  CommandSanity sanity_;
  // One throttle per topic. ROS_WARN_THROTTLE keeps its time per place in the code, and sane() is
  // one place for both topics, so bad speeds would silence the steering warnings.
  Throttle speed_warnings_{1.0}, steer_warnings_{1.0};
  PoseNoise noise_;
  double timeout_s_;
  CommandWatch speed_watch_;
  TrueStatePublisher true_state_;
  DynamicCarState state_;
  DrivingCommand command_;
  ros::Publisher x_pub_, y_pub_, yaw_pub_;
  // Kept as members because a subscription ends when the last copy of its handle is destroyed.
  ros::Subscriber speed_sub_, steer_sub_, push_sub_;
};

// ~car picks the variant (car_variants.h); each actuator and tyre parameter
// given overrides its value.
bool readCarParams(const ros::NodeHandle& priv, DynamicCarParams* p)
{
  std::string car = "default";
  // An absent parameter keeps the default car, while one that is present but not a string is an
  // error instead of a silent fallback.
  if (priv.hasParam("car") && !priv.getParam("car", car))
  {
    ROS_ERROR("parameter %s must be a car's name", priv.resolveName("car").c_str());
    return false;
  }
  // Has to precede the overrides, since it replaces the whole of *p.
  if (!carByName(car, p))
  {
    ROS_ERROR("parameter %s = '%s' names no car (default, conservative)", priv.resolveName("car").c_str(), car.c_str());
    return false;
  }
  bool ok = true;
  // Once one parameter is refused, the short circuit on ok skips reading the rest.
  visitCarParams(p, [&](const char* name, double* value, double lo, double hi)
                 { ok = ok && readBoundedParam(priv, name, *value, lo, hi, value); });
  // Single ranges cannot cover relations between values, such as max_speed having to exceed
  // kinematic_below_speed.
  if (ok && !validParams(*p))
  {
    ROS_ERROR("the parameters under %s describe no car that can be simulated", priv.getNamespace().c_str());
    return false;
  }
  return ok;
}

}  // namespace

int runDynamicCarNode(const DynamicCarWiring& wiring)
{
  ros::NodeHandle nh;
  ros::NodeHandle priv("~");
  SimSettings defaults;
  defaults.initial_x = wiring.default_x;
  defaults.initial_y = wiring.default_y;
  defaults.initial_yaw = wiring.default_yaw;
  SimSettings settings;
  DynamicCarParams params;
  if (!readSimSettings(priv, defaults, &settings) || !readCarParams(priv, &params))
  {
    return 1;
  }
  DynamicCarNode node(nh, wiring, settings, params);
  ROS_INFO(
      "simulated car at (%.3f, %.3f), heading %.4f rad; commands on %s and %s; "
      "pose at %.1f Hz",
      settings.initial_x, settings.initial_y, settings.initial_yaw, wiring.speed_topic.c_str(),
      wiring.steer_topic.c_str(), settings.rate_hz);
  // lateralGrip() is the smaller of the two axle figures, so equal numbers here mean that the
  // front axle holds at least as much as the rear.
  ROS_INFO("servo %.0f deg/s with a %.3f s lag, drive lag %.3f s; lateral grip %.2f m/s^2 (rear axle %.2f)",
           params.max_steer_rate * 180.0 / M_PI, params.steer_tau, params.speed_tau, lateralGrip(params),
           rearAxleLateralGrip(params));
  runSimLoop(settings.rate_hz, [&node](double dt) { node.tick(dt); });
  return 0;
}

}  // namespace vehicle_sim
