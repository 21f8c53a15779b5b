/*
 * Starts the relay node: private parameters are read over the built-in configuration, and the
 * relay is built and spun only if the reader reports success.
 */
#include <ros/ros.h>

#include <node_support/node_main.h>
#include <node_support/params.h>

#include "control_deliver.h"

namespace
{
// Private parameters; each defaults to the built-in value.
bool readConfig(const ros::NodeHandle& priv, control_deliver::RelayConfig* c)
{
  using node_support::DoubleRange;
  node_support::ParamReader params(priv);
  // 0 leaves the safety stop off.
  params.read("command_timeout", &c->command_timeout_s, DoubleRange::atLeast(0.0));
  // Bounds how late a stop begins: with a timeout of 0.5 s and a period of 0.1 s, speed 0 comes
  // about 0.6 s after the last command at the latest.
  params.read("watchdog_period", &c->watchdog_period_s, DoubleRange::between(1e-3, 1.0));
  params.read("input_stale", &c->input_stale_s, DoubleRange::positive());
  params.read("expected_command_rate", &c->expected_command_rate_hz, DoubleRange::atLeast(0.0));
  params.read("console_lines", &c->console_lines);
  params.logChanged();
  return params.ok();
}

int runNode()
{
  ros::NodeHandle nh("");
  control_deliver::RelayConfig config;
  if (!readConfig(ros::NodeHandle("~"), &config))
    return 1;
  ControlDeliver relay(nh, config);
  ros::spin();
  return 0;
}
}  // namespace

int main(int argc, char** argv)
{
  return node_support::runNode(argc, argv, "control_deliver", runNode);
}
