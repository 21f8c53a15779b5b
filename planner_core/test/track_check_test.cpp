// The track_check program: its JSON line and exit status for the files a
// script hands it, run as a script runs it.
#include "planner_core/track_check.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace PathPlanner
{
namespace
{
// Exit status and standard output of one run; status is -1 if the pipe did not open or the command
// did not exit normally.
struct Ran
{
  int status;
  std::string out;
};

// Runs track_check with `args` (shell words), standard error dropped.
Ran runTrackCheck(const std::string& args)
{
  // The shell splits args, so a path in them must hold no spaces or shell signs.
  const std::string command = std::string(TRACK_CHECK_PROGRAM) + " " + args + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(nullptr, pipe);
  Ran ran{-1, ""};
  if (pipe == nullptr)
    return ran;
  char buffer[4096];
  // Reads up to end of file before pclose, so the program is never cut off while writing. Lines
  // longer than the buffer arrive in pieces and are joined again.
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    ran.out += buffer;
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512.
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

std::string scratchFile(const std::string& name, const std::string& content)
{
  const std::string path = ::testing::TempDir() + "track_check_" + name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a program reads it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  return path;
}
}  // namespace

TEST(TrackCheck, TheLineAndStatusForEachKindOfFile)
{
  // A unit square: four sides of 1 m make length 4. The last point repeats the first but not its
  // neighbour, so all five points stay and the track is closed.
  const std::string loop = scratchFile("loop.txt", "0,0\n1,0\n1,1\n0,1\n0,0\n");
  // The point 1 0 stands three times in a row: two are dropped, three points remain, and the
  // length is 2.
  const std::string still = scratchFile("still.txt", "0 0\n1 0\n1 0\n1 0\n2 0\n");
  const std::string header = scratchFile("header.txt", "x y\n0 0\n1 1\n");
  const std::string commas = scratchFile("commas.txt", "0,0\n1,1\n");
  const std::string tiny = scratchFile("tiny.txt", "0 0\n0.001 0\n");
  struct Case
  {
    std::string args;
    int status;
    std::string expected;  // the whole line for a track read
  };
  // Scaling the loop by 0.5 halves its length to 2 and leaves the point count alone.
  const Case cases[] = {
      {"--reader car_model " + loop, 0,
       "{\"ok\": true, \"message\": \"\", \"warning\": \"\", \"points\": 5, \"length_m\": 4, \"closed\": true, "
       "\"duplicates_dropped\": 0}\n"},
      {"--reader car_model --scale 0.5 " + loop, 0,
       "{\"ok\": true, \"message\": \"\", \"warning\": \"\", \"points\": 5, \"length_m\": 2, \"closed\": true, "
       "\"duplicates_dropped\": 0}\n"},
      {"--reader vehicle_work " + still, 0,
       "{\"ok\": true, \"message\": \"\", \"warning\": \"Track file " + still +
           ": 2 repeated points (the same as the point before) dropped; the track keeps the other points\", "
           "\"points\": 3, \"length_m\": 2, \"closed\": false, \"duplicates_dropped\": 2}\n"},
  };
  for (const Case& c : cases)
  {
    const Ran ran = runTrackCheck(c.args);
    EXPECT_EQ(c.status, ran.status) << c.args;
    EXPECT_EQ(c.expected, ran.out) << c.args;
  }
  // Refusals: status 1 and the reader's own words, quoted for JSON.
  const struct
  {
    std::string args;
    std::string told;
  } refused[] = {
      {"--reader vehicle_work " + header, "line 1 is a header line, \\\"x y\\\""},
      {"--reader vehicle_work " + commas, "has a comma where this reader takes white space"},
      {"--reader car_model " + still, "pair 1 is not a finite number"},
      {"--reader vehicle_work " + tiny, "is a track of only 0.001 m"},
      {"--reader vehicle_work /nonexistent/track.txt", "Cannot read track file /nonexistent/track.txt"},
  };
  for (const auto& c : refused)
  {
    const Ran ran = runTrackCheck(c.args);
    EXPECT_EQ(1, ran.status) << c.args;
    // A position of 0 means the output begins with this text, so nothing may be printed ahead of
    // the JSON.
    EXPECT_EQ(0u, ran.out.find("{\"ok\": false, \"message\": \"")) << ran.out;
    EXPECT_NE(std::string::npos, ran.out.find(c.told)) << ran.out;
  }
  for (const std::string& f : {loop, still, header, commas, tiny})
    std::remove(f.c_str());
}

TEST(TrackCheck, AFifoIsRefusedAtOnce)
{
  const std::string fifo = ::testing::TempDir() + "track_check_fifo";
  // A FIFO left by an interrupted run would make mkfifo fail because the name exists.
  std::remove(fifo.c_str());
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // Nothing ever writes to this FIFO. A plain blocking open for reading would wait for a writer
  // and hang the test, so the program has to refuse it by its file type.
  const Ran ran = runTrackCheck("--reader vehicle_work " + fifo);
  EXPECT_EQ(1, ran.status);
  EXPECT_NE(std::string::npos, ran.out.find(fifo + " is a FIFO, not a track file")) << ran.out;
  std::remove(fifo.c_str());
}

TEST(TrackCheck, BadArgumentsEndWithStatusTwoAndNoLine)
{
  // The track itself is readable, so status 2 can come only from the arguments. In some cases the
  // path is swallowed as an option's value: after --reader it is taken for the reader's name,
  // after --scale for the number.
  const std::string track = scratchFile("args.txt", "0 0\n1 0\n");
  const std::string bad[] = {
      "",
      track,
      "--reader " + track,
      "--reader pursuit " + track,
      "--reader vehicle_work",
      "--reader vehicle_work --scale " + track,
      "--reader vehicle_work --scale nan " + track,
      "--reader vehicle_work --scale 1x " + track,
      "--reader vehicle_work --speed 2 " + track,
      "--reader vehicle_work " + track + " " + track,
  };
  for (const std::string& args : bad)
  {
    const Ran ran = runTrackCheck(args);
    EXPECT_EQ(2, ran.status) << args;
    // Status 2 leaves standard output empty, unlike a refused track, which gives status 1 and a
    // JSON line.
    EXPECT_EQ("", ran.out) << args;
  }
  std::remove(track.c_str());
}

TEST(TrackCheck, ATrackWhoseSplineIsNotFiniteIsRefused)
{
  // Times 100 the values reach 1e308, still below the double limit of about 1.8e308. The step in x
  // from 1e308 to -1e308 is 2e308, though, and overflows, so finite points still give a spline
  // that is not finite.
  const std::string huge = scratchFile("huge.txt", "0 0\n1e306 0\n-1e306 1e306\n");
  const TrackCheck check = checkTrackFile(TrackReader::vehicle_work, huge, 100.0);
  EXPECT_FALSE(check.ok);
  EXPECT_NE(std::string::npos, check.message.find("not finite")) << check.message;
  std::remove(huge.c_str());
}
}  // namespace PathPlanner
