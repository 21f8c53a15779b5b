#include <ros/ros.h>

#include <node_support/node_main.h>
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
  params.read("console_lines", &c->console_lines);
  params.logChanged();
  return params.ok();
}

int runNode()
{
  ros::NodeHandle nh("");
  brisko_status::StatusConfig config;
  if (!readConfig(ros::NodeHandle("~"), &config))
    return 1;
  BriskoStatus status(nh, config);
  ros::spin();
  return 0;
}
}  // namespace

int main(int argc, char** argv)
{
  return node_support::runNode(argc, argv, "brisko_status", runNode);
}
