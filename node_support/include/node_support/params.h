#pragma once
// Typed reads of a node's parameters. A parameter that is set must hold a
// value of its type that passes its check; otherwise the node is told so in
// one error naming the parameter, and the caller ends the node with exit
// status 1. Nothing falls back to the default in silence.
//
//   ros::NodeHandle private_nh("~");
//   node_support::ParamReader params(private_nh);
//   std::string track = defaultTrack();          // the default, kept when unset
//   double scale = 0.0025;
//   params.read("track_filename", &track, node_support::StringCheck::NonEmpty);
//   params.read("track_scale", &scale, node_support::DoubleRange::nonZero());
//   if (!params.ok())
//     return 1;
//   params.logChanged();                         // one line, or none
//
// The log lines go out under the logger of the node that includes this
// header.

#include <node_support/param_value.h>

#include <ros/ros.h>

#include <string>
#include <vector>

namespace node_support
{
// Reads the parameter `name` of `nh` into *value, which holds the default on
// entry and keeps it when the parameter is not set. False, after a ROS_ERROR
// naming the parameter (its resolved name) and why, when the parameter is set
// to a value of another type or one its check refuses; *value is unchanged.
template <class T, class Check>
bool readParam(const ros::NodeHandle& nh, const std::string& name, T* value, const Check& check)
{
  XmlRpc::XmlRpcValue raw;
  if (!nh.getParam(name, raw))
    return true;  // not set: the default stands
  const std::string why = convertParam(raw, check, value);
  if (why.empty())
    return true;
  ROS_ERROR("parameter %s %s", nh.resolveName(name).c_str(), why.c_str());
  return false;
}

inline bool readParam(const ros::NodeHandle& nh, const std::string& name, double* value,
                      const DoubleRange& range = DoubleRange::any())
{
  return readParam<double, DoubleRange>(nh, name, value, range);
}

inline bool readParam(const ros::NodeHandle& nh, const std::string& name, int* value,
                      const IntRange& range = IntRange::any())
{
  return readParam<int, IntRange>(nh, name, value, range);
}

inline bool readParam(const ros::NodeHandle& nh, const std::string& name, std::string* value,
                      StringCheck check = StringCheck::Any)
{
  return readParam<std::string, StringCheck>(nh, name, value, check);
}

inline bool readParam(const ros::NodeHandle& nh, const std::string& name, bool* value)
{
  XmlRpc::XmlRpcValue raw;
  if (!nh.getParam(name, raw))
    return true;
  const std::string why = convertParam(raw, value);
  if (why.empty())
    return true;
  ROS_ERROR("parameter %s %s", nh.resolveName(name).c_str(), why.c_str());
  return false;
}

// Reads a node's parameters one after the other, reports every refused one
// (not only the first), and remembers those whose value differs from the
// default, for one log line at start.
class ParamReader
{
public:
  explicit ParamReader(const ros::NodeHandle& nh) : nh_(nh) {}

  // As readParam above; false when this parameter was refused.
  bool read(const std::string& name, double* value, const DoubleRange& range = DoubleRange::any())
  {
    return readAndNote(name, value, range);
  }
  bool read(const std::string& name, int* value, const IntRange& range = IntRange::any())
  {
    return readAndNote(name, value, range);
  }
  bool read(const std::string& name, bool* value) { return readAndNote(name, value); }
  bool read(const std::string& name, std::string* value, StringCheck check = StringCheck::Any)
  {
    return readAndNote(name, value, check);
  }

  // False once any read was refused.
  bool ok() const { return ok_; }

  // "name = value (default d)" for every parameter read away from its
  // default, in the order read.
  const std::vector<std::string>& changed() const { return changed_; }

  // One info line listing changed(); nothing when every parameter kept its
  // default.
  void logChanged() const
  {
    if (changed_.empty())
      return;
    std::string line;
    for (const std::string& c : changed_)
      line += (line.empty() ? "" : ", ") + c;
    ROS_INFO("parameters not at their defaults: %s", line.c_str());
  }

private:
  template <class T, class... Check>
  bool readAndNote(const std::string& name, T* value, const Check&... check)
  {
    const T default_value = *value;
    const bool accepted = readParam(nh_, name, value, check...);
    if (!accepted)
      ok_ = false;
    else if (!(*value == default_value))
      changed_.push_back(nh_.resolveName(name) + " = " + formatValue(*value) + " (default " +
                         formatValue(default_value) + ")");
    return accepted;
  }

  ros::NodeHandle nh_;
  bool ok_ = true;
  std::vector<std::string> changed_;
};
}  // namespace node_support
