#pragma once

// Reading back the report of the planner self-checks (for tests): the four
// lines, and the numbers in them.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace PathPlanner
{
struct SelfCheckReport
{
  bool complete = false;  // the four lines, in order, each with its numbers
  double length_msec_per_call = -1.0;
  double point_max_error = -1.0;
  double point_msec_per_call = -1.0;
  double distance_max_error = -1.0;
  double distance_msec_per_call = -1.0;
  std::vector<std::string> lines;
};

inline SelfCheckReport readSelfCheckReport(const std::string& text)
{
  SelfCheckReport r;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    r.lines.push_back(line);
  r.complete = r.lines.size() == 4 && r.lines[0] == "PathPlanner Tests begin." &&
               std::sscanf(r.lines[1].c_str(), "[OK] Spline length, %lf msec/call.", &r.length_msec_per_call) == 1 &&
               std::sscanf(r.lines[2].c_str(), "[OK] Spline point, max error = %lf, %lf msec/call.", &r.point_max_error,
                           &r.point_msec_per_call) == 2 &&
               std::sscanf(r.lines[3].c_str(), "[OK] Point with distance, max error = %lf, %lf msec/call.",
                           &r.distance_max_error, &r.distance_msec_per_call) == 2;
  return r;
}
}  // namespace PathPlanner
