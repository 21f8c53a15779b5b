#pragma once
// A node program run to its end from inside a rostest gtest node (against the
// test's master): what it wrote on standard output and error, and its exit
// status. For the tests of a node that must refuse to start.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace ros_test_support
{
struct ProgramRun
{
  int status = -1;  // the exit status; -1 when it did not exit normally or could not start
  std::string output;
};

// `command` run by the shell, its standard error with its standard output.
inline ProgramRun runProgram(const std::string& command)
{
  ProgramRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return run;
  std::array<char, 512> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
    run.output += buffer.data();
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// The node program `executable` with `arguments`, under a node name of its
// own ("refusing_node_<n>", counted per process), so that no private
// parameter of an earlier start is left over; *name (when given) is that name.
inline ProgramRun runFreshNode(const std::string& executable, const std::string& arguments, std::string* name = nullptr)
{
  static int started = 0;
  const std::string node = "refusing_node_" + std::to_string(started++);
  if (name != nullptr)
    *name = node;
  return runProgram(executable + " __name:=" + node + " " + arguments);
}
}  // namespace ros_test_support
