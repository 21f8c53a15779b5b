// libtrilateration_.so as its users meet it: a C program linked against it,
// dlopen and dlsym, a Python ctypes loader, and the dynamic symbol table.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace
{
// ExportsExactlyTheInterface compares this set with the symbol table in both directions. A
// function added to the library's exports must therefore be added here too, and one withdrawn must
// be removed.
const std::set<std::string> kInterface = {"vdiff",    "vsum",        "vmul",          "vdiv",
                                          "vdist",    "vnorm",       "dot",           "cross",
                                          "gdoprate", "sphereline",  "trilateration", "robust_3dlocate",
                                          "cmp",      "GetLocation", "valid_anc_num"};

// Runs a command and returns what it printed; status receives its exit code.
std::string run(const std::string& command, int& status)
{
  // Only standard output is captured, since popen does not redirect the error stream.
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
  {
    // A value other than 0 makes the callers' status checks fail even though no command ran.
    status = -1;
    return out;
  }
  char buffer[512];
  size_t n;
  // The pipe is drained before pclose, so the child is not cut off while still writing. Appending
  // by length also keeps a last, partly filled block.
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  // pclose returns the wait status, which is 0 only for a normal exit with code 0. Other exit
  // codes come back encoded, so compare it with 0 and nothing else.
  status = pclose(pipe);
  return out;
}

// The ranges are distances from (3,4,0) in whole millimetres: sqrt(34) m gives 5831, sqrt(74) m
// 8602 and sqrt(54) m 7348. That rounding leaves the height at about 0.0007, printed as 0.001. The
// Python client must print exactly this text, the C client these lines and more.
const char kClientOutput[] =
    "GetLocation 3 3.000 4.000 0.001\n"
    "valid_anc_num 0:5831 1:8602 2:7348 0:0\n";
}  // namespace

TEST(SharedObject, CProgramLinkedAgainstIt)
{
  int status = 0;
  const std::string out = run(TRILATERATION_C_CLIENT, status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(std::string(kClientOutput) +
                "cross 0 0 1 dot 0 norm 1.41421\n"
                "sphereline 0 0.75 0.25\n"
                "trilateration 3 3.00 4.00 6.00 0.00\n"
                "robust_3dlocate 3 retries 0\n"
                "sorted 1 2 0\n",
            out);
}

TEST(SharedObject, DlopenFindsEveryExportedName)
{
  // RTLD_NOW resolves the undefined symbols at load time, so a missing dependency shows up here
  // and not at a later call.
  void* lib = dlopen(TRILATERATION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  for (const std::string& name : kInterface)
    EXPECT_NE(nullptr, dlsym(lib, name.c_str())) << name;

  // Call through the loaded names: three anchors, then read the table.
  struct Vec
  {
    // These local types must match the library's layout by hand; nothing checks them across dlsym.
    double x, y, z;
  };
  struct Entry
  {
    int id, dist;
  };
  using GetLocationFn = int (*)(Vec*, const Vec*, const int*);
  const auto get_location = reinterpret_cast<GetLocationFn>(dlsym(lib, "GetLocation"));
  const auto* table = static_cast<const Entry*>(dlsym(lib, "valid_anc_num"));
  ASSERT_NE(nullptr, get_location);
  ASSERT_NE(nullptr, table);
  const Vec anchors[8] = {{0, 0, 3}, {10, 0, 3}, {0, 10, 3}};
  const int ranges[8] = {0, 0, 0, 0, 0, 5831, 8602, 7348};
  Vec best{0, 0, 0};
  // The anchors sit in slots 5 to 7, so the table must report the slot number as id and not the
  // rank: entry 0 has id 5, entry 2 the range of slot 7.
  const Vec moved[8] = {{}, {}, {}, {}, {}, anchors[0], anchors[1], anchors[2]};
  EXPECT_EQ(3, get_location(&best, moved, ranges));
  EXPECT_NEAR(3, best.x, 5e-4);
  EXPECT_NEAR(4, best.y, 5e-4);
  EXPECT_NEAR(0.001, best.z, 5e-4);
  EXPECT_EQ(5, table[0].id);
  EXPECT_EQ(7348, table[2].dist);

  // Nothing of the inside is reachable by name.
  EXPECT_EQ(nullptr, dlsym(lib, "refine_on_segment"));
  // get_location and table point into the library and must not be used after this.
  dlclose(lib);
}

TEST(SharedObject, ExportsExactlyTheInterface)
{
  int status = 0;
  const std::string out = run(std::string("nm -D --defined-only ") + TRILATERATION_LIBRARY, status);
  ASSERT_EQ(0, status) << out;
  std::set<std::string> exported;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
  {
    std::istringstream fields(line);
    std::string address, type, name;
    // A defined symbol prints as address, type and name; lines with fewer fields are skipped.
    if (fields >> address >> type >> name)
      exported.insert(name);
  }
  EXPECT_EQ(kInterface, exported);
}

TEST(SharedObject, SonameAndDependencies)
{
  int status = 0;
  const std::string out = run(std::string("readelf -d ") + TRILATERATION_LIBRARY, status);
  ASSERT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("Library soname: [libtrilateration_.so]")) << out;
#ifndef TRILATERATION_SANITIZED
  // Only the C runtime and the maths library (no C++ runtime).
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
  {
    if (line.find("(NEEDED)") == std::string::npos)
      continue;
    // The brackets make the match cover the whole library name, so a longer name containing it
    // does not pass.
    EXPECT_TRUE(line.find("[libc.so.6]") != std::string::npos || line.find("[libm.so.6]") != std::string::npos) << line;
  }
#endif
}

TEST(SharedObject, PythonCtypesLoadsIt)
{
#ifdef TRILATERATION_SANITIZED
  GTEST_SKIP() << "an ASan-built library cannot be loaded into an uninstrumented Python";
#else
  int status = 0;
  const std::string out =
      run(std::string("/usr/bin/python3 ") + TRILATERATION_CTYPES_CLIENT + " " + TRILATERATION_LIBRARY, status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(kClientOutput, out);
#endif
}
