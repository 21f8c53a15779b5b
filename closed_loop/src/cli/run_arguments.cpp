/*
 * Turns the argument list into a RunRequest. The loop takes options in pairs with their values,
 * checks each value by itself and collects the results in a local request. Rules that join several
 * options wait until the loop has ended, because options may come in any order. The first refusal
 * ends the parse with its message in *error, and the caller's request is written only on full
 * success.
 */
#include "run_arguments.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace closed_loop
{
namespace
{
// Accepts text only if strtod consumes all of it: "1.5x" leaves end at the x and is refused, as
// are "nan" and "inf". On failure *out keeps its old value.
bool number(const std::string& text, double* out)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so a value left from an earlier call
  // would refuse a good number.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v))
    return false;
  *out = v;
  return true;
}

// The digits-only test refuses forms that number accepts, such as "1e3", "5.0" or "+5". *out may
// already be written when the range or the digits are refused, so callers use it only on true.
bool wholeNumber(const std::string& text, double lo, double hi, double* out)
{
  return number(text, out) && *out == std::floor(*out) && *out >= lo && *out <= hi &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// The number of values each fault takes.
const std::map<std::string, size_t>& faultArity()
{
  static const std::map<std::string, size_t> arity{{"pose_silent", 2}, {"controller_dead", 2}, {"push", 4}};
  return arity;
}

bool parseFault(const std::string& text, FaultRequest* out, std::string* error)
{
  // Without '=' eq is npos, and substr then takes the whole text as the name.
  const size_t eq = text.find('=');
  out->name = text.substr(0, eq);
  const auto it = faultArity().find(out->name);
  if (it == faultArity().end())
  {
    *error = "--fault " + text + ": no such fault (pose_silent=FROM:UNTIL, controller_dead=FROM:UNTIL, " +
             "push=AT:BACK_AT:DX:DY)";
    return false;
  }
  const std::string rest = eq == std::string::npos ? "" : text.substr(eq + 1);
  out->values.clear();
  bool numbers = !rest.empty();
  // For "1:2" the pieces are "1" (start becomes 2) and "2" (start becomes 4, past the size of 3).
  // The <= lets a trailing colon yield one more, empty piece, which number refuses, so "1:" is an
  // error and not one value.
  for (size_t start = 0; numbers && start <= rest.size();)
  {
    const size_t colon = std::min(rest.find(':', start), rest.size());
    double v = 0.0;
    numbers = number(rest.substr(start, colon - start), &v);
    out->values.push_back(v);
    start = colon + 1;
  }
  if (!numbers || out->values.size() != it->second)
  {
    *error =
        "--fault " + text + ": " + out->name + " takes " + std::to_string(it->second) + " numbers separated by ':'";
    return false;
  }
  return true;
}

bool parseOverride(const std::string& text, RunRequest* out, std::string* error)
{
  const size_t eq = text.find('=');
  // The split is at the first '=', so a value may contain more of them. An empty name is refused
  // here, an empty value is not.
  if (eq == std::string::npos || eq == 0)
  {
    *error = "--set " + text + ": expected name=value";
    return false;
  }
  const std::string name = text.substr(0, eq), value = text.substr(eq + 1);
  // The prefix is cut off: "car.a=3" is stored in car_sets under the name "a".
  if (name.rfind("car.", 0) == 0)
    out->car_sets.push_back({name.substr(4), value});
  else
    out->sets.push_back({name, value});
  return true;
}
}  // namespace

bool parseRunArguments(const std::vector<std::string>& args, RunRequest* out, std::string* error)
{
  RunRequest r;
  for (size_t i = 0; i < args.size(); ++i)
  {
    const std::string& option = args[i];
    if (option.rfind("--", 0) != 0)
    {
      *error = "unexpected argument " + option;
      return false;
    }
    if (i + 1 >= args.size())
    {
      *error = option + " needs a value";
      return false;
    }
    // The next argument is taken as the value whatever it looks like, so "--speed -1" reaches the
    // range check. Advancing i here keeps the loop from reading the value as an option.
    const std::string& value = args[++i];
    double v = 0.0;
    auto refuse = [&](const std::string& why)
    {
      *error = option + " " + value + ": " + why;
      return false;
    };
    if (option == "--setup")
    {
      if (value != "vehicle" && value != "bench" && value != "sim")
        return refuse("the setup is vehicle, bench or sim");
      r.setup = value;
    }
    else if (option == "--track")
      r.track = value;
    else if (option == "--profile")
    {
      if (value.empty())
        return refuse("a profile's name or file");
      r.profile = value;
    }
    else if (option == "--set")
    {
      if (!parseOverride(value, &r, error))
        return false;
    }
    else if (option == "--speed")
    {
      if (!number(value, &v) || v <= 0.0 || v > 10.0)
        return refuse("a speed in m/s, above 0 and at most 10");
      r.speed_given = true;
      r.speed = v;
    }
    else if (option == "--grip-fraction")
    {
      if (!number(value, &v) || v <= 0.0 || v > 1.0)
        return refuse("a fraction above 0 and at most 1");
      r.grip_fraction_given = true;
      r.grip_fraction = v;
    }
    else if (option == "--seed")
    {
      // The upper bound is the largest 32-bit unsigned value; a double holds it exactly, so the
      // cast below loses nothing.
      if (!wholeNumber(value, 0.0, 4294967295.0, &v))
        return refuse("a whole number from 0 to 4294967295");
      r.seed = static_cast<unsigned>(v);
    }
    else if (option == "--car")
      r.car = value;
    else if (option == "--fault")
    {
      FaultRequest f;
      if (!parseFault(value, &f, error))
        return false;
      // Faults and overrides accumulate over repeated options; for the single-valued options the
      // last one given wins.
      r.faults.push_back(f);
    }
    else if (option == "--seconds")
    {
      if (!number(value, &v) || v <= 0.0 || v > 36000.0)
        return refuse("simulated seconds, above 0 and at most 36000");
      r.seconds = v;
    }
    else if (option == "--laps")
    {
      if (!wholeNumber(value, 1.0, 10000.0, &v))
        return refuse("a whole number of laps from 1 to 10000");
      r.laps = static_cast<int>(v);
    }
    else if (option == "--pose-noise")
    {
      if (!number(value, &v) || v < 0.0 || v > 1.0)
        return refuse("a standard deviation from 0 to 1 (m, and rad on the heading)");
      r.pose_noise = v;
    }
    else
    {
      *error = "unknown option " + option;
      return false;
    }
  }
  // An empty value for --track also ends here, since the loop stores it unchecked.
  if (r.setup.empty() || r.track.empty())
  {
    *error = r.setup.empty() ? "--setup is missing (vehicle, bench or sim)" : "--track is missing";
    return false;
  }
  // The flags are needed because the stored 0.0 defaults alone don't say which option was given.
  if (r.speed_given && r.grip_fraction_given)
  {
    *error = "--speed and --grip-fraction exclude each other";
    return false;
  }
  if (!r.faults.empty() && r.setup != "vehicle")
  {
    *error = "--fault: faults are those of the vehicle setup";
    return false;
  }
  *out = r;
  return true;
}

std::string runUsage()
{
  return "usage: closed_loop_run --setup vehicle|bench|sim --track FILE [--profile NAME|FILE]\n"
         "                       [--set name=value]... [--speed V | --grip-fraction F] [--seed N]\n"
         "                       [--car default|conservative] [--fault NAME=VALUE]... [--seconds S]\n"
         "                       [--laps N] [--pose-noise M]\n"
         "prints one JSON line of the run's figures; bad arguments: exit status 2\n";
}
}  // namespace closed_loop
