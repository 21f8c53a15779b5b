#pragma once
// What both closed_loop_run programs do with a request: find the profile
// file, apply it and the overrides to a controller's configuration through
// the node's own parameter visitor (its checks), and make the car.

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <set>
#include <string>

#include <node_support/profile_file.h>
#include <vehicle_sim/car_variants.h>

#include "json_line.h"
#include "run_arguments.h"

namespace closed_loop
{
// The profile's file: none for "builtin"; a name without a slash or ".yaml"
// is <node_config>/<name>.yaml, anything else a file of its own.
inline std::string profileFile(const std::string& profile, const std::string& node_config)
{
  if (profile == "builtin")
    return "";
  const bool file = profile.find('/') != std::string::npos ||
                    (profile.size() > 5 && profile.compare(profile.size() - 5, 5, ".yaml") == 0);
  return file ? profile : node_config + "/" + profile + ".yaml";
}

// Applies, in this order, the profile file, seed(config), and then the
// command line's values: --speed as v_target, --grip-fraction as
// grip_fraction, --laps as laps when the controller has such a parameter,
// and every --set. False with *error naming what was refused.
template <class Config, class VisitParams, class Seed>
bool configureController(const RunRequest& r, const std::string& node_config, VisitParams visit_params, Seed seed,
                         Config* config, std::string* error)
{
  auto visit_all = [&](auto&& visit) { visit_params(config, visit); };
  const std::string file = profileFile(r.profile, node_config);
  ProfileFile::Entries entries;
  if (!file.empty() && !ProfileFile::read(file, &entries, error))
    return false;
  if (!ProfileFile::apply(entries, visit_all, error))
  {
    *error = "profile " + file + ": " + *error;
    return false;
  }
  seed(config);
  std::set<std::string> known;
  visit_all([&known](const char* name, auto*, const auto&...) { known.insert(name); });
  ProfileFile::Entries given;
  if (r.speed_given)
    given["v_target"] = XmlRpc::XmlRpcValue(r.speed);
  if (r.grip_fraction_given)
    given["grip_fraction"] = XmlRpc::XmlRpcValue(r.grip_fraction);
  if (r.laps > 0 && known.count("laps"))
    given["laps"] = XmlRpc::XmlRpcValue(r.laps);
  for (const Override& o : r.sets)
    given[o.name] = ProfileFile::scalarOf(o.value);
  if (r.grip_fraction_given && !known.count("grip_fraction"))
  {
    *error = "--grip-fraction: this setup's controller has no grip_fraction parameter";
    return false;
  }
  if (!ProfileFile::apply(given, visit_all, error))
  {
    *error = "the command line's " + *error;
    return false;
  }
  return true;
}

// The named car with the --set car.NAME=VALUE overrides.
inline bool carOf(const RunRequest& r, vehicle_sim::DynamicCarParams* car, std::string* error)
{
  error->clear();
  if (!vehicle_sim::carByName(r.car, car))
  {
    *error = "--car " + r.car + ": no such car (default, conservative)";
    return false;
  }
  for (const Override& o : r.car_sets)
  {
    bool found = false;
    vehicle_sim::visitCarParams(car,
                                [&](const char* name, double* field, double lo, double hi)
                                {
                                  if (o.name != name)
                                    return;
                                  found = true;
                                  XmlRpc::XmlRpcValue v = ProfileFile::scalarOf(o.value);
                                  double value = -HUGE_VAL;  // refused below unless a number
                                  if (v.getType() == XmlRpc::XmlRpcValue::TypeDouble)
                                    value = static_cast<double>(v);
                                  else if (v.getType() == XmlRpc::XmlRpcValue::TypeInt)
                                    value = static_cast<int>(v);
                                  if (!(value >= lo && value <= hi))
                                    *error = "--set car." + o.name + "=" + o.value + ": a number from " +
                                             jsonNumber(lo) + " to " + jsonNumber(hi);
                                  else
                                    *field = value;
                                });
    if (!found)
      *error = "--set car." + o.name + ": the car has no such parameter";
    if (!error->empty())
      return false;
  }
  if (!vehicle_sim::validParams(*car))
  {
    *error = "--set car.*: these values describe no car that can be simulated";
    return false;
  }
  return true;
}

// True when path names a regular file that can be read (a FIFO is never
// opened: open() would wait for a writer for ever).
inline bool readable(const std::string& path)
{
  struct stat s;
  return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && ::access(path.c_str(), R_OK) == 0;
}
}  // namespace closed_loop
