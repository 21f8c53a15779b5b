#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <controller_mpc/path_planner.h>

#include "test_data.h"
#include "unit_test.h"

namespace
{
const char kDataFileName[] = "__test_path_data.txt";
}

void Test_Planner::run() const
{
  testInfo("Testing planner...");

  const std::string file_name = kDataFileName;
  testInfo("Writing test data to " + file_name);

  // The file is replaced if present. A handle that could not be opened is
  // never written through: the failure ends the check with its reason.
  std::FILE* file = std::fopen(file_name.c_str(), "wt");
  testAssert(file != nullptr, "Cannot create test data file " + file_name + ": " + std::strerror(errno));
  const std::size_t written = std::fwrite(test_data, 1, test_data_length, file);
  const bool write_ok = written == test_data_length && std::ferror(file) == 0;
  const bool close_ok = std::fclose(file) == 0;
  testAssert(write_ok && close_ok, "Cannot write test data file " + file_name);

  PathPlanner::Planner planner;
  testAssert(planner.loadPath(file_name, test_scale), "Cannot read test data file " + file_name);
  planner.runTests();

  testPass("Planner");
}
