/*
 * Writes the self-check report through one helper that prints and flushes each line; a failed
 * assertion also ends the process.
 */
#include "unit_test.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void reportLine(const char* prefix, const std::string& text)
{
  std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
  std::fflush(stderr);
}
}  // namespace

void UnitTest::testInfo(const std::string& info_msg) const
{
  reportLine("[INFO] ", info_msg);
}

void UnitTest::testPass(const std::string& name) const
{
  reportLine("[PASS] ", name);
}

// Does not return when x is false, so callers can rely on the condition afterwards.
void UnitTest::testAssert(bool x, const std::string& error_msg) const
{
  if (x)
    return;
  reportLine("!!![TEST ERROR]!!! ", error_msg);
  std::exit(-1);  // exit status 255
}
