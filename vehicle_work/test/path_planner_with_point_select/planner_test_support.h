#pragma once

// Helpers of the planner tests: a scratch working folder (the planner writes
// cur.txt and xy.txt into the working directory), track files, tracks.

#include <vehicle_work/path_planner.h>

#include <gtest/gtest.h>

#include <planner_core_testing/sample_tracks.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace PathPlanner
{
namespace test_support
{
// Moves the process into a fresh folder under TMPDIR once, and returns it.
inline const std::string& scratchFolder()
{
  static const std::string folder = []
  {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/planner_test_XXXXXX";
    const char* made = mkdtemp(&pattern[0]);
    EXPECT_NE(nullptr, made);
    EXPECT_EQ(0, chdir(pattern.c_str()));
    return pattern;
  }();
  return folder;
}

inline std::string writeFile(const std::string& name, const std::string& text)
{
  const std::string path = scratchFolder() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

inline std::string readFile(const std::string& path)
{
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::size_t countLines(const std::string& text)
{
  std::size_t n = 0;
  for (char c : text)
    n += (c == '\n');
  return n;
}

// A planner built from way-points as they are (no file, no thinning).
inline Planner plannerThrough(const std::vector<geometry_msgs::Point>& waypoints,
                              QueryMethod method = QueryMethod::Fast)
{
  scratchFolder();
  Planner planner;
  planner.query_method_ = method;
  planner.waypoints_ = waypoints;
  testing::internal::CaptureStdout();  // "here right"
  planner.computeSplineWithPoints();
  testing::internal::GetCapturedStdout();
  return planner;
}

// Equal as doubles, NaN equal to NaN.
inline bool sameDouble(double a, double b)
{
  return (std::isnan(a) && std::isnan(b)) || a == b;
}
}  // namespace test_support
}  // namespace PathPlanner
