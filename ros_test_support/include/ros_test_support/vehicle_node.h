#pragma once
// Helpers of the on-vehicle node tests and of the car setup's closed-loop
// test: the command lines of the log topic, the distance of a point to a track
// polyline, the median and p99 of a sample (spinning, log lines and exit
// statuses from the other headers of this package).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <perf_support/percentile.h>
#include <ros/ros.h>
#include <ros_test_support/exit_probe.h>
#include <ros_test_support/node_log.h>
#include <ros_test_support/spin.h>

namespace NodeTest
{
using ros_test_support::NodeLog;
using ros_test_support::spinFor;
using ros_test_support::spinUntil;

// The numbers of a log line ",n1,n2,...": false unless the line starts with
// a comma and every field is one whole number.
inline bool parseLogLine(const std::string& line, std::vector<double>* values)
{
  values->clear();
  if (line.empty() || line[0] != ',')
    return false;
  size_t pos = 1;
  while (true)
  {
    const size_t comma = line.find(',', pos);
    const std::string field = line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    if (field.empty() || end != field.c_str() + field.size())
      return false;
    values->push_back(v);
    if (comma == std::string::npos)
      return true;
    pos = comma + 1;
  }
}

using ros_test_support::exitStatus;

struct Point2
{
  double x, y;
};

inline std::vector<Point2> readTrack(const std::string& path)
{
  std::vector<Point2> pts;
  std::ifstream in(path);
  double x, y;
  while (in >> x >> y)
    pts.push_back({x, y});
  return pts;
}

// Distance from (x, y) to the polyline through `track`.
inline double distanceToTrack(const std::vector<Point2>& track, double x, double y)
{
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < track.size(); ++i)
  {
    const double ax = track[i].x, ay = track[i].y;
    const double dx = track[i + 1].x - ax, dy = track[i + 1].y - ay;
    const double len2 = dx * dx + dy * dy;
    double u = len2 > 0.0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
    u = std::min(1.0, std::max(0.0, u));
    best = std::min(best, std::hypot(x - (ax + u * dx), y - (ay + u * dy)));
  }
  return best;
}

// Median and 99th percentile of a sample (NaN for none), by the one rule of
// every benchmark and report.
inline void medianAndP99(const std::vector<double>& v, double* median, double* p99)
{
  *median = perf_support::percentile(v, 50.0);
  *p99 = perf_support::percentile(v, 99.0);
}
}  // namespace NodeTest
