#include <string>

#include <ros/ros.h>

#include <brisko_status/status_params.h>
#include <node_support/node_main.h>
#include <node_support/param_namespace.h>
#include <node_support/params.h>

#include "brisko_status.h"

namespace
{
// Private parameters (config/status_node/schema.yaml); each defaults to the
// built-in value. False after an error naming each refused one. Names the
// node does not know are warned about; the values it runs with are written
// back to its private namespace.
bool readConfig(const ros::NodeHandle& priv, brisko_status::StatusConfig* c)
{
  node_support::warnUnknownParams(priv, brisko_status::statusParamNames());
  node_support::ParamReader params(priv);
  brisko_status::visitStatusParams(
      c, [&params](const char* name, auto* field, const auto&... check) { params.read(name, field, check...); });
  double diagnostic_period = 1.0;  // diagnostic_updater reads it itself
  params.read("diagnostic_period", &diagnostic_period, node_support::DoubleRange::positive());
  if (!params.ok())
    return false;
  const std::string broken = brisko_status::statusParamRuleRefusal(*c);
  if (!broken.empty())
  {
    ROS_ERROR("parameters of %s refused: %s", priv.getNamespace().c_str(), broken.c_str());
    return false;
  }
  params.logChanged();
  brisko_status::visitStatusParams(c, node_support::ParamWriter(priv));
  priv.setParam("diagnostic_period", diagnostic_period);
  return true;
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
