// track_check --reader vehicle_work|car_model [--scale S] FILE
//
// Reads FILE as that planner build's reader does and prints one line of
// JSON: ok, message (the reader's refusal), warning, points, length_m,
// closed, duplicates_dropped. Exit status 0 when the reader accepts the
// file, 1 when it refuses it, 2 for bad arguments (one line on stderr).

#include <planner_core/track_check.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace
{
const char* const kUsage = "usage: track_check --reader vehicle_work|car_model [--scale S] FILE";

int badArguments(const std::string& why)
{
  std::fprintf(stderr, "track_check: %s (%s)\n", why.c_str(), kUsage);
  return 2;
}

bool parseScale(const char* text, double* scale)
{
  char* end = nullptr;
  *scale = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(*scale);
}
}  // namespace

int main(int argc, char** argv)
{
  std::string reader_name, file;
  double scale = 1.0;
  bool have_reader = false, have_scale = false, have_file = false;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "--reader" || arg == "--scale")
    {
      if (i + 1 >= argc)
        return badArguments(arg + " needs a value");
      const char* value = argv[++i];
      if (arg == "--reader")
      {
        if (have_reader)
          return badArguments("--reader given twice");
        reader_name = value;
        have_reader = true;
      }
      else
      {
        if (have_scale)
          return badArguments("--scale given twice");
        if (!parseScale(value, &scale))
          return badArguments(std::string("--scale ") + value + " is not a finite number");
        have_scale = true;
      }
    }
    else if (arg.size() > 1 && arg[0] == '-')
      return badArguments("unknown option " + arg);
    else
    {
      if (have_file)
        return badArguments("more than one FILE");
      file = arg;
      have_file = true;
    }
  }
  if (!have_reader)
    return badArguments("--reader is missing");
  PathPlanner::TrackReader reader;
  if (reader_name == "vehicle_work")
    reader = PathPlanner::TrackReader::vehicle_work;
  else if (reader_name == "car_model")
    reader = PathPlanner::TrackReader::car_model;
  else
    return badArguments("--reader " + reader_name + " is neither vehicle_work nor car_model");
  if (!have_file || file.empty())
    return badArguments("FILE is missing");
  const PathPlanner::TrackCheck check = PathPlanner::checkTrackFile(reader, file, scale);
  std::cout << PathPlanner::trackCheckJson(check) << std::endl;
  return check.ok ? 0 : 1;
}
