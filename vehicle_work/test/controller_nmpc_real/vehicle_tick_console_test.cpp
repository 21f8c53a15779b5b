// The on-vehicle tick's console lines (on by default, off with
// console_lines) and the clamp of the command it publishes to the car's
// limits, on test_c.txt with the scripted drive.
#include "vehicle_tick.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <node_common/command_clamp.h>

#include "scratch_directory.h"
#include "scripted_drive.h"

namespace
{
using VehicleWork::VehicleConfig;
using VehicleWork::VehicleRecord;
using VehicleWork::VehicleTick;

constexpr double kTick = 0.02;

int count(const std::string& text, const std::string& what)
{
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

class VehicleTickConsole : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_EQ(VehicleWork::loadVehicleTrack(TEST_C_TRACK, &planner_), VehicleWork::TrackLoad::ok);
    drive_ = ScriptedDrive::drive(ScriptedDrive::readPoints(TEST_C_TRACK), 1.0, 0.6, kTick, 200);
  }

  // Runs `ticks` ticks with a pose `offset` m left of the drive each tick;
  // the console lines into *console, standard output into *out.
  std::vector<VehicleRecord> run(const VehicleConfig& config, int ticks, double offset, std::string* console,
                                 std::string* out)
  {
    std::ostringstream lines;
    VehicleTick tick(config, planner_, &lines);
    std::vector<VehicleRecord> recs;
    testing::internal::CaptureStdout();
    for (int k = 0; k < ticks; ++k)
    {
      const ScriptedDrive::Input& in = drive_[k];
      tick.onPose(in.x - offset * std::sin(in.yaw), in.y + offset * std::cos(in.yaw), in.yaw, k * kTick);
      tick.onSpeedFeedback(0.6, k * kTick);
      recs.push_back(tick.step(k * kTick));
    }
    *out = testing::internal::GetCapturedStdout();
    *console = lines.str();
    return recs;
  }

  ScratchDirectory scratch_;
  PathPlanner::Planner planner_;
  std::vector<ScriptedDrive::Input> drive_;
};

TEST_F(VehicleTickConsole, LinesByDefaultNoneWithConsoleLinesOff)
{
  VehicleConfig quiet;
  quiet.solver.verbose = false;  // the solver's own log is its own setting
  VehicleConfig off = quiet;
  off.console_lines = false;
  std::string console, out;
  run(quiet, 20, 0.0, &console, &out);
  for (const char* line : {"[最近轨迹点] t=", "[控制输出] steer=", "clock = ", "Before update state: x="})
    EXPECT_EQ(20, count(console, line)) << line;
  EXPECT_EQ(20, count(out, " iterations\n"));
  run(off, 20, 0.0, &console, &out);
  EXPECT_EQ("", console);
  EXPECT_EQ("", out);
}

// Steering saturated by a car 0.3 m off the track with a steering limit of
// 3 degrees: no published command is past the limit, and the clamps of the
// answers a little past it are counted.
TEST_F(VehicleTickConsole, PublishedSteeringStaysWithinTheLimit)
{
  VehicleConfig config;
  config.solver.verbose = false;
  config.controller.constraint.max_steer = 0.05;
  const double limit = config.controller.constraint.max_steer;
  std::string console, out;
  const std::vector<VehicleRecord> recs = run(config, 120, 0.3, &console, &out);
  long clamps = 0;
  bool saturated = false;
  for (const VehicleRecord& rec : recs)
  {
    ASSERT_LE(std::fabs(rec.steer_command), limit);
    EXPECT_DOUBLE_EQ(rec.steer_deg, rec.steer_command * 180.0 / M_PI);
    EXPECT_GE(rec.clamp_count, clamps);
    clamps = rec.clamp_count;
    saturated = saturated || std::fabs(rec.steer_command) > limit - 1e-3;
  }
  EXPECT_TRUE(saturated) << "the case must drive the steering to its limit";
  EXPECT_GT(clamps, 0) << "the solver's answers at the bound are a little past it now and then";
}

TEST(CommandClamp, LimitsAndCounts)
{
  struct Case
  {
    double value, lo, hi, expected;
    long clamps;
  };
  const Case cases[] = {{0.3, -0.61, 0.61, 0.3, 0},   {0.6124, -0.61, 0.61, 0.61, 1}, {-0.6124, -0.61, 0.61, -0.61, 1},
                        {0.61, -0.61, 0.61, 0.61, 0}, {-0.2, 0.0, 5.0, 0.0, 1},       {99.0, 0.0, 5.0, 5.0, 1}};
  for (const Case& c : cases)
  {
    long clamps = 0;
    EXPECT_EQ(c.expected, NodeCommon::clampCommand(c.value, c.lo, c.hi, &clamps)) << c.value;
    EXPECT_EQ(c.clamps, clamps) << c.value;
  }
  long clamps = 0;
  EXPECT_TRUE(std::isnan(NodeCommon::clampCommand(NAN, 0.0, 1.0, &clamps)));
  EXPECT_EQ(0, clamps);
}
}  // namespace
