// The on-vehicle tick with the tracking profile's options, closed over the
// status estimate, the relay's conversion and the stand-in dynamic car at
// simulated time, with the built-in model noise and 0.01 m / 0.01 rad of
// pose noise. Figures from the car's true state.
#include <gtest/gtest.h>

#include <string>

#include "lap_study.h"

namespace
{
struct LapCase
{
  const char* track;
  double speed;
};

std::string trackPath(const std::string& name)
{
  return name == "test_c.txt" ? std::string(VEHICLE_TRACKS_DIR) + "/test_c.txt" : std::string(TRACKS_DIR) + "/" + name;
}

class TrackingLap : public testing::TestWithParam<LapCase>
{
};

TEST_P(TrackingLap, ReachesTheGoalOnTheTrack)
{
  const LapCase c = GetParam();
  const LapStudy::LapResult r =
      LapStudy::driveLap(trackPath(c.track), LapStudy::trackingConfig(c.speed), 0.01, 0.01, 1, 120.0);
  RecordProperty("rms_m", std::to_string(r.rms));
  RecordProperty("largest_m", std::to_string(r.largest));
  EXPECT_TRUE(r.goal);
  EXPECT_GE(r.share_within, 0.9);
  EXPECT_TRUE(r.all_finite);
  if (c.speed <= 0.6)
  {
    EXPECT_LE(r.rms, 0.01);
    EXPECT_LE(r.largest, 0.03);
  }
  EXPECT_LE(r.rms, 0.02);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs some ten times slower: the slowest and the fastest lap only.
const LapCase kLaps[] = {{"lap_1m_bends.txt", 0.6}, {"hairpin.txt", 1.5}};
#else
const LapCase kLaps[] = {{"test_c.txt", 0.6},       {"test_c.txt", 1.0},       {"test_c.txt", 1.5},
                         {"lap_1m_bends.txt", 0.6}, {"lap_1m_bends.txt", 1.0}, {"lap_1m_bends.txt", 1.5},
                         {"s_curve.txt", 0.6},      {"s_curve.txt", 1.0},      {"s_curve.txt", 1.5},
                         {"hairpin.txt", 0.6},      {"hairpin.txt", 1.0},      {"hairpin.txt", 1.5}};
#endif

std::string lapName(const testing::TestParamInfo<LapCase>& info)
{
  std::string name = info.param.track;
  name = name.substr(0, name.find('.'));
  return name + "_at_" + std::to_string(static_cast<int>(info.param.speed * 10)) + "dm_s";
}

INSTANTIATE_TEST_SUITE_P(TracksAndSpeeds, TrackingLap, testing::ValuesIn(kLaps), lapName);
}  // namespace
