// closed_loop_run as a user calls it: refusals (exit status 2, one line on
// stderr, nothing on stdout), one run's JSON line, the same line again for
// the same arguments, the simulator setup timing its laps.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_test_support.h"

namespace
{
using namespace closed_loop_test;

// What one run of the program left behind: its exit status, and its stdout and stderr kept apart
// so that a test can require one of them to be empty.
struct Outcome
{
  // Stays -1 when the program could not be started or did not end by exiting, so it matches
  // neither the 0 nor the 2 that the tests expect.
  int status = -1;
  std::string out, err;
};

// Runs the program to its end through the shell, which splits args at spaces. Stdout comes through
// the pipe and stderr through a file with a fixed relative name, so callers enter a scratch
// directory first and run one call at a time.
Outcome runCli(const std::string& args)
{
  Outcome o;
  const std::string err_file = "closed_loop_run.err";
  FILE* pipe = popen((std::string(CLOSED_LOOP_RUN) + " " + args + " 2>" + err_file).c_str(), "r");
  if (pipe == nullptr)
    return o;
  std::array<char, 4096> buffer;
  // fgets returns at most 4095 characters, so a longer JSON line arrives in pieces and is joined
  // here. The loop ends when the program's stdout closes.
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
    o.out += buffer.data();
  const int raw = pclose(pipe);
  // pclose gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512 and is
  // unpacked to 2. Death by a signal becomes -1.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Read only after pclose, when the program has finished writing its stderr.
  if (FILE* f = fopen(err_file.c_str(), "r"))
  {
    while (fgets(buffer.data(), buffer.size(), f) != nullptr)
      o.err += buffer.data();
    fclose(f);
  }
  // The scratch directory's destructor does not know this file, and rmdir refuses a directory that
  // still holds one.
  std::remove(err_file.c_str());
  return o;
}

// The JSON text of key's value in a line of flat figures (up to the next
// ", \"" or the closing brace; objects and lists whole).
std::string field(const std::string& line, const std::string& key)
{
  // The opening quote keeps a key from matching the tail of a longer one.
  const std::string tag = "\"" + key + "\": ";
  const size_t at = line.find(tag);
  // No JSON value looks like this, so a text comparison fails with a readable message, and
  // std::stod throws on it.
  if (at == std::string::npos)
    return "<missing>";
  const size_t from = at + tag.size();
  const char open = line[from];
  // Brackets are kept by the + 1, while a plain value stops before its comma or brace: "speed": 1,
  // gives 1. Strings keep their quotes. The first closing bracket ends an object or list, so
  // nested ones would be cut short.
  const size_t to = open == '{'   ? line.find('}', from) + 1
                    : open == '[' ? line.find(']', from) + 1
                                  : line.find_first_of(",}", from);
  return line.substr(from, to - from);
}

// Everything but the wall-clock tick times.
std::string withoutTickTimes(std::string line)
{
  for (const char* key : {"tick_median_ms", "tick_p99_ms", "tick_max_ms"})
  {
    const std::string value = field(line, key);
    // Searching from the key's position leaves an equal figure earlier in the line alone.
    line.replace(line.find(value, line.find(key)), value.size(), "t");
  }
  return line;
}

const std::string kTracks = std::string(TEST_TRACKS);

TEST(ClosedLoopRun, RefusesBadArgumentsWithOneLineAndStatusTwo)
{
  InScratchDirectory scratch;
  const std::string lap = " --track " + kTracks + "/lap_1m_bends.txt";
  struct Case
  {
    std::string args, says;
  };
  // Each row pairs arguments with a piece of the message they must bring. Rows that add lap name a
  // readable open track, so the refusal has to come from the other arguments.
  const Case cases[] = {
      {"", "--setup is missing"},
      {"--setup car" + lap, "vehicle, bench or sim"},
      {"--setup vehicle", "--track is missing"},
      {"--setup vehicle --track /no/such/track.txt", "cannot be read"},
      {"--setup vehicle --track /etc/hostname", "fewer than two points"},
      {"--setup vehicle" + lap + " --speed", "--speed needs a value"},
      {"--setup vehicle" + lap + " --speed 0", "above 0"},
      {"--setup vehicle" + lap + " --speed fast", "--speed fast"},
      {"--setup vehicle" + lap + " --speed 1 --grip-fraction 0.5", "exclude each other"},
      {"--setup bench" + lap + " --grip-fraction 0.5", "no grip_fraction"},  // the bench has no speed profile
      {"--setup vehicle" + lap + " --seed -1", "whole number"},
      {"--setup vehicle" + lap + " --laps 2", "not closed"},
      {"--setup vehicle" + lap + " --pose-noise nan", "--pose-noise"},
      {"--setup vehicle" + lap + " --set w_lateral_error", "name=value"},
      {"--setup vehicle" + lap + " --set no_such_parameter=1", "unknown parameter no_such_parameter"},
      {"--setup vehicle" + lap + " --set v_target=-2", "v_target"},
      {"--setup vehicle" + lap + " --profile no_such_profile", "no_such_profile.yaml"},
      {"--setup vehicle" + lap + " --car fast", "no such car"},
      {"--setup vehicle" + lap + " --set car.grip=0", "car.grip"},
      {"--setup vehicle" + lap + " --set car.wings=1", "no such parameter"},
      {"--setup vehicle" + lap + " --fault push=1:2", "4 numbers"},
      {"--setup vehicle" + lap + " --fault meteor=1:2", "no such fault"},
      {"--setup bench" + lap + " --fault pose_silent=1:2", "vehicle setup"},
      {"--setup sim" + lap + " --car conservative", "kinematic car"},
      {"--setup vehicle" + lap + " stray", "unexpected argument stray"},
      // A FIFO held open() for ever.
      {"--setup vehicle --track track.fifo", "--track track.fifo is a FIFO, not a track file"},
      {"--setup sim --track track.fifo", "track.fifo"},
  };
  // The last two rows name the FIFO by relative path, so it is made in the scratch directory
  // before the loop. Without it they would test a missing file instead.
  ASSERT_EQ(0, mkfifo("track.fifo", 0600));
  for (const Case& c : cases)
  {
    const Outcome o = runCli(c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_TRUE(o.out.empty()) << c.args << ": " << o.out;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << ": " << o.err;
    // The first newline must be the last character. An empty stderr would pass this line, since
    // both sides become npos, but the search for the message above fails on it.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << c.args << ": not one line: " << o.err;
  }
}

TEST(ClosedLoopRun, OneRunIsOneJsonLineAndTheSameForTheSameArguments)
{
  InScratchDirectory scratch;
  // The last run of this test cuts the string at --seed, so the options placed before it carry
  // over to that run.
  const std::string args = "--setup vehicle --track " + kTracks +
                           "/lap_1m_bends.txt --profile tracking --speed 1.0 --car conservative --seed 3 "
                           "--pose-noise 0.01 --set w_steer_change=150";
  const Outcome a = runCli(args), b = runCli(args);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out.find('\n'), a.out.size() - 1);
  EXPECT_EQ(a.out.front(), '{');
  EXPECT_EQ(withoutTickTimes(a.out), withoutTickTimes(b.out));
  EXPECT_EQ(field(a.out, "setup"), "\"vehicle\"");
  EXPECT_EQ(field(a.out, "car"), "\"conservative\"");
  EXPECT_EQ(field(a.out, "speed"), "1");
  // The run was given a speed, and speed and grip fraction exclude each other, so this one is
  // null.
  EXPECT_EQ(field(a.out, "grip_fraction"), "null");
  EXPECT_EQ(field(a.out, "sets"), "{\"w_steer_change\": \"150\"}");
  EXPECT_EQ(field(a.out, "goal_reached"), "true");
  EXPECT_LT(std::stod(field(a.out, "largest_distance_m")), 0.05);
  EXPECT_GT(std::stod(field(a.out, "share_of_track_driven")), 0.9);
  EXPECT_GT(std::stod(field(a.out, "time_to_goal_s")), 5.0);
  EXPECT_EQ(field(a.out, "non_finite_commands"), "0");
  EXPECT_EQ(field(a.out, "safety_stops"), "0");
  EXPECT_EQ(field(a.out, "lap_times_s"), "[]");  // an open track
  const std::string ticks = field(a.out, "controller_ticks");
  // Status 0 is the only one counted and its count equals the number of ticks, so no tick ended
  // with another status: 600 ticks would read {"0": 600}.
  EXPECT_EQ(field(a.out, "solver_status_counts"), "{\"0\": " + ticks + "}");
  EXPECT_GT(std::stod(field(a.out, "tick_p99_ms")), 0.0);
  // These figures are only required to be present; their values are not pinned.
  for (const char* key : {"rms_distance_m", "duration_s", "track_length_m", "on_track_distance_m", "tick_median_ms"})
    EXPECT_NE(field(a.out, key), "<missing>") << key;

  // Another seed is another run.
  const Outcome c = runCli(args.substr(0, args.find("--seed")) + "--seed 4 --pose-noise 0.01");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(field(a.out, "rms_distance_m"), field(c.out, "rms_distance_m"));
}

// The simulator setup (which has no goal) on the closed
// 1 m-bend lap in car_model's "x,y" format: two laps timed, and the run ends
// after them.
TEST(ClosedLoopRun, SimulatorSetupTimesLapsAndEndsAfterThem)
{
  InScratchDirectory scratch;
  char cwd[4096] = {};
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string lap = std::string(cwd) + "/lap_commas.txt";
  {
    // The inner block closes the stream, so the points are flushed to disk before the program
    // opens the file.
    std::ofstream out(lap);
    for (const closed_loop::Point& p : closed_loop::readTrackPoints(kTracks + "/lap_1m_bends_closed.txt"))
      out << p.x << "," << p.y << "\n";
  }
  const Outcome sim = runCli("--setup sim --track " + lap + " --set track_scale=1 --speed 1.0 --laps 2 --seconds 60");
  std::remove(lap.c_str());
  ASSERT_EQ(sim.status, 0) << sim.err;
  EXPECT_EQ(field(sim.out, "setup"), "\"sim\"");
  const std::string laps = field(sim.out, "lap_times_s");
  // One comma means exactly two laps. From "[12.9, 12.3]" the first stod starts after the bracket
  // and stops at the comma, and the second skips the space.
  ASSERT_EQ(std::count(laps.begin(), laps.end(), ','), 1) << sim.out;
  const double first = std::stod(laps.substr(1)), second = std::stod(laps.substr(laps.find(',') + 1));
  // 12.3 m at 1 m/s; the first lap starts at rest.
  EXPECT_NEAR(second, 12.3, 0.5);
  EXPECT_GT(first, second);
  // The run lasts the two laps plus about 0.1 s, some 25 s in all. That is far below the 60 s
  // given, so the laps ended it.
  EXPECT_NEAR(std::stod(field(sim.out, "duration_s")), 0.1 + first + second, 0.05);
  EXPECT_LT(std::stod(field(sim.out, "largest_distance_m")), 0.3);
}
}  // namespace
