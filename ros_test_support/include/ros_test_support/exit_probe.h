#pragma once
// What scripts/exit_probe.py leaves for a test: the exit status of the node
// it ran as NAME, in NAME.exit in the working directory (the test's ROS_HOME,
// see add_rostest_in_own_home).

#include <fstream>
#include <string>

namespace ros_test_support
{
// exitStatus() while the node runs (or never ran).
constexpr int kStillRunning = -1000;

inline int exitStatus(const std::string& name)
{
  std::ifstream in(name + ".exit");
  int status = kStillRunning;
  if (in >> status)
    return status;
  return kStillRunning;
}
}  // namespace ros_test_support
