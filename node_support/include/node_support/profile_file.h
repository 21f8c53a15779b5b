#pragma once
// A profile file outside ROS: the YAML map of parameter names to values that
// `rosparam load` puts into a node's private namespace, read into the values
// the parameter server would hold, and applied to a configuration through the
// node's own parameter visitor, with the node's checks. The simulated-time
// tests and the benchmarks run a profile exactly as a launch file gives it.

#include <map>
#include <set>
#include <string>

#include <node_support/param_value.h>
#include <xmlrpcpp/XmlRpcValue.h>

namespace ProfileFile
{
using Entries = std::map<std::string, XmlRpc::XmlRpcValue>;

// Scalars as YAML types them: true/false a bool, digits an integer, a decimal
// number a double, anything else (or quoted) a string. False with *error when
// the file cannot be read or is not a map of names to scalars.
bool read(const std::string& file, Entries* out, std::string* error);

// One value given as text (a command line's name=value), typed by the same
// rules as a scalar of a profile file.
XmlRpc::XmlRpcValue scalarOf(const std::string& text);

// visit_all(visit) must call visit(name, field, check...) once for every
// parameter of the configuration. Each entry sets its field after passing
// the field's check; false, with *error naming the parameter, for a refused
// value or a name that is not a parameter (nothing is applied then).
template <class VisitAll>
bool apply(const Entries& entries, VisitAll&& visit_all, std::string* error)
{
  std::set<std::string> known;
  std::string refused;
  auto check_one = [&](const char* name, auto* field, const auto&... check)
  {
    known.insert(name);
    const auto it = entries.find(name);
    if (it == entries.end() || !refused.empty())
      return;
    auto value = *field;
    const std::string why = node_support::convertParam(it->second, check..., &value);
    if (!why.empty())
      refused = std::string("parameter ") + name + " " + why;
  };
  visit_all(check_one);
  for (const auto& entry : entries)
    if (refused.empty() && known.count(entry.first) == 0)
      refused = "unknown parameter " + entry.first;
  if (!refused.empty())
  {
    *error = refused;
    return false;
  }
  visit_all(
      [&](const char* name, auto* field, const auto&... check)
      {
        const auto it = entries.find(name);
        if (it != entries.end())
          node_support::convertParam(it->second, check..., field);
      });
  return true;
}
}  // namespace ProfileFile
