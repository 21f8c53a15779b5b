#include <cstdio>
#include <exception>

#include <ros/ros.h>

#include <node_support/params.h>

#include "brisko_status.h"

namespace
{
// Private parameters; each defaults to the built-in value.
bool readConfig(const ros::NodeHandle& priv, brisko_status::StatusConfig* c)
{
  using node_support::DoubleRange;
  node_support::ParamReader params(priv);
  params.read("wheelbase", &c->wheelbase, DoubleRange::positive());
  params.read("min_steer_speed", &c->min_steer_speed, DoubleRange::atLeast(0.0));
  params.read("period", &c->period_s, DoubleRange::between(1e-3, 10.0));
  params.read("input_stale", &c->input_stale_s, DoubleRange::positive());
  params.logChanged();
  return params.ok();
}
}  // namespace

int main(int argc, char** argv)
{
  // ROS reports bad names and remappings by exceptions; they end the node
  // with a message.
  try
  {
    ros::init(argc, argv, "brisko_status");
    ros::NodeHandle nh("");
    brisko_status::StatusConfig config;
    if (!readConfig(ros::NodeHandle("~"), &config))
      return 1;
    BriskoStatus status(nh, config);
    ros::spin();
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "brisko_status: %s\n", e.what());
    return 1;
  }
  return 0;
}
