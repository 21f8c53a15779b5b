#pragma once
// The frame of both closed_loop_run programs: arguments, refusals (one line
// on stderr, exit status 2), the run, the JSON line on stdout.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "run_arguments.h"
#include "run_output.h"

namespace closed_loop
{
inline int refuseRun(const std::string& error)
{
  std::cerr << "closed_loop_run: " << error << "\n";
  return 2;
}

// run(request, &line, &error) fills the JSON line, or returns false with a
// refusal. A run that throws (a track the controller cannot load) is refused
// with what it said.
template <class Run>
int runMain(int argc, char** argv, Run run)
{
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
  {
    std::cout << runUsage();
    return 0;
  }
  RunRequest request;
  std::string error;
  if (!parseRunArguments(args, &request, &error))
    return refuseRun(error);
  JsonLine line;
  try
  {
    if (!run(request, &line, &error))
      return refuseRun(error);
  }
  catch (const std::exception& e)
  {
    return refuseRun(e.what());
  }
  std::cout << line.text() << std::endl;
  return 0;
}
}  // namespace closed_loop
