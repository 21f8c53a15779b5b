#pragma once
// A node's private namespace against its schema: the names it does not know
// (warned about once at start: a misspelt name in a profile must not pass in
// silence) and the effective values written back, so that `rosparam get
// /<node>` shows every parameter the node runs with, the defaults included.
//
//   node_support::warnUnknownParams(priv, VehicleWork::vehicleParamNames());
//   VehicleWork::visitVehicleParams(&config, node_support::ParamWriter(priv));

#include <node_support/param_value.h>

#include <ros/ros.h>

#include <algorithm>
#include <string>
#include <vector>

namespace node_support
{
// The names directly under `priv` (no sub-namespace) that are not in the
// nullptr-ended list `known`, sorted.
inline std::vector<std::string> unknownParams(const ros::NodeHandle& priv, const char* const* known)
{
  std::vector<std::string> all;
  priv.getParamNames(all);
  const std::string prefix = priv.getNamespace() + "/";
  std::vector<std::string> unknown;
  for (const std::string& full : all)
  {
    if (full.compare(0, prefix.size(), prefix) != 0)
      continue;
    const std::string name = full.substr(prefix.size());
    if (name.find('/') != std::string::npos)
      continue;  // a sub-namespace is some other component's
    bool found = false;
    for (const char* const* k = known; *k != nullptr && !found; ++k)
      found = name == *k;
    if (!found)
      unknown.push_back(name);
  }
  std::sort(unknown.begin(), unknown.end());
  return unknown;
}

// One warning naming every unknown parameter of `priv`; none when all are known.
inline void warnUnknownParams(const ros::NodeHandle& priv, const char* const* known)
{
  const std::vector<std::string> unknown = unknownParams(priv, known);
  if (unknown.empty())
    return;
  std::string names;
  for (const std::string& n : unknown)
    names += (names.empty() ? "" : ", ") + n;
  ROS_WARN("unknown parameters in %s (not read; misspelt?): %s", priv.getNamespace().c_str(), names.c_str());
}

// A visitor that writes each visited field's value as the parameter of its
// name (checks ignored).
class ParamWriter
{
public:
  explicit ParamWriter(const ros::NodeHandle& nh) : nh_(nh) {}

  template <class T, class... Check>
  void operator()(const char* name, T* field, const Check&...) const
  {
    nh_.setParam(name, *field);
  }

private:
  ros::NodeHandle nh_;
};
}  // namespace node_support
