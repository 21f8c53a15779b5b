// The on-vehicle node's one rule for its track (loadVehicleTrack), which the
// closed loop shares: only a whole, usable track is taken, and a refusal
// says why.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_directory.h"
#include "vehicle_tick.h"

namespace
{
using VehicleWork::TrackLoad;

struct Case
{
  const char* name;
  const char* content;  // nullptr: no such file
  TrackLoad load;
  const char* told;  // a piece of the refusal; "" when the track is taken
};

TEST(VehicleTrack, OneRuleTakesOnlyAWholeUsableTrack)
{
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  const std::vector<Case> cases = {
      {"three_points.txt", "0 0\n1 0\n2 1\n", TrackLoad::ok, ""},
      {"nosuch.txt", nullptr, TrackLoad::unreadable, "Cannot read track file nosuch.txt"},
      {"commas.txt", "0,0\n1,0\n2,1\n", TrackLoad::malformed, "holds something other than number pairs"},
      {"blank.txt", "\n\n", TrackLoad::empty, "holds no point pair"},
      {"one_point_thrice.txt", "1 2\n1 2\n1 2\n", TrackLoad::unusable, "is a track of no length"},
  };
  for (const Case& c : cases)
  {
    if (c.content != nullptr)
      std::ofstream(c.name) << c.content;
    PathPlanner::Planner planner;
    std::string refusal = "not set";
    EXPECT_EQ(VehicleWork::loadVehicleTrack(c.name, &planner, 0.0, false, &refusal), c.load) << c.name;
    if (*c.told == '\0')
    {
      EXPECT_EQ(refusal, "") << c.name;
    }
    else
    {
      EXPECT_NE(refusal.find(c.told), std::string::npos) << c.name << ": " << refusal;
    }
  }
}
}  // namespace
