// Track files of the car_model build.
#include <controller_mpc/path_planner.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace PathPlanner
{
namespace
{
// The folder is made on the first call and shared by all later ones in the process, so a repeated
// name refers to the same file.
std::string scratchPath(const std::string& name)
{
  static const std::string folder = []
  {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so the pattern must be a writable string.
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/car_planner_test_XXXXXX";
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns a
    // string.
    EXPECT_NE(nullptr, mkdtemp(&pattern[0]));
    return pattern;
  }();
  return folder + "/" + name;
}

std::string writeFile(const std::string& name, const std::string& text)
{
  const std::string path = scratchPath(name);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // caller loads the file.
  std::ofstream(path) << text;
  return path;
}

// Captures stderr for the duration of the load and hands it over if err is given. Only one stderr
// capture can be active at a time, so nothing may leave the function between the two capture
// calls.
bool load(Planner* planner, const std::string& path, double scale, std::string* err = nullptr)
{
  testing::internal::CaptureStderr();
  const bool ok = planner->loadPath(path, scale);
  const std::string e = testing::internal::GetCapturedStderr();
  if (err)
    *err = e;
  return ok;
}
}  // namespace

TEST(CarLoadPath, EveryLineIsAWayPointWithoutRepeats)
{
  std::ostringstream text;
  for (int i = 0; i < 150; ++i)
    text << i * 0.5 << "," << std::sin(i * 0.1) << "\n";
  Planner planner;
  ASSERT_TRUE(load(&planner, writeFile("t150.txt", text.str()), 1.0));
  EXPECT_EQ(150u, planner.waypoints_.size());
  // Knot i sits at parameter i, so n points end at n - 1: 150 points give 149, and the last x is
  // 149 * 0.5 = 74.5.
  EXPECT_EQ(149.0, planner.spline_max_t_);
  EXPECT_EQ(74.5, planner.waypoints_.back().x);
}

TEST(CarLoadPath, TheSelfCheckTrackScaled)
{
  Planner planner;
  ASSERT_TRUE(load(&planner, CAR_MODEL_TRACKS_DIR "/racetrack01.txt", 0.0025));
  ASSERT_EQ(57u, planner.waypoints_.size());
  EXPECT_EQ(56.0, planner.spline_max_t_);
  // First and last point coincide, so the track is closed. The values are already scaled: -432 *
  // 0.0025 = -1.08 and 25105 * 0.0025 = 62.7625.
  for (const auto* p : {&planner.waypoints_.front(), &planner.waypoints_.back()})
  {
    EXPECT_DOUBLE_EQ(-1.08, p->x);
    EXPECT_DOUBLE_EQ(62.7625, p->y);
    EXPECT_EQ(0.0, p->z);
  }
}

TEST(CarLoadPath, AMissingFileFailsAndALaterLoadWorks)
{
  Planner planner;
  std::string err;
  EXPECT_FALSE(load(&planner, scratchPath("missing.txt"), 1.0, &err));
  EXPECT_TRUE(planner.waypoints_.empty());
  // The load writes nothing to stderr for a missing file; the caller learns of it from the return
  // value.
  EXPECT_EQ("", err);
  // Reuses the same planner on purpose, to show that the failed load leaves nothing behind that
  // spoils the next one.
  ASSERT_TRUE(load(&planner, writeFile("good.txt", "0,0\n1,0\n2,0\n"), 1.0));
  EXPECT_EQ(3u, planner.waypoints_.size());
  EXPECT_EQ(2.0, planner.spline_max_t_);
}

TEST(CarLoadPath, AFileWithoutPairsIsReadButBuildsNothing)
{
  Planner planner;
  // Success here means only that the file was read, so a caller must also look at the way points
  // before using the spline.
  EXPECT_TRUE(load(&planner, writeFile("empty.txt", ""), 1.0));
  EXPECT_TRUE(planner.waypoints_.empty());
  EXPECT_TRUE(planner.spline_x_.empty());
  EXPECT_EQ(0.0, planner.spline_max_t_);
}

// A single pair: a constant spline that every query answers, and a failed
// load that says why; the program goes on.
TEST(CarLoadPath, OnePairIsNoTrackButNothingBreaks)
{
  Planner planner;
  std::string err;
  const std::string file = writeFile("one.txt", "3,4\n");
  EXPECT_FALSE(load(&planner, file, 2.0, &err));
  EXPECT_NE(std::string::npos, trackRefusal(file, planner.load_report_).find("a single point pair"));
  ASSERT_EQ(1u, planner.waypoints_.size());
  EXPECT_EQ(0.0, planner.spline_max_t_);
  // With one knot the parameter range is just 0, so every search ends there and every length is 0.
  EXPECT_EQ(0.0, planner.nearestPointOnSpline(1, 1, 1e-8));
  EXPECT_EQ(0.0, planner.lengthOfSpline(0, 1));
  EXPECT_EQ(0.0, planner.pointWithFixedDistance(0, 1, 1e-8));
  std::vector<PoseStamped> path;
  planner.getPath(PoseStamped{0, 0, 0, 0, 0}, 0.1, 2.0, 0, 0, 0, 3, &path);
  ASSERT_EQ(3u, path.size());
  // The pair 3,4 times the scale 2 gives (6, 8), although the load reported failure.
  EXPECT_EQ(6.0, path[0].x);
  EXPECT_EQ(8.0, path[0].y);
}

TEST(CarLoadPath, BadContentKeepsTheEarlierPairsAndFails)
{
  struct Case
  {
    const char* text;
    // Pairs before the faulty one. Messages count from 1, so a fault in pair 3 keeps 2.
    std::size_t kept;
    const char* message;
  };
  const Case cases[] = {
      {"0,0\n1,0\n2 ,0\n3,0\n", 2, "pair 3 is not a finite number"},  // blank before the comma
      {"0,0\n1,0\n2 0\n", 2, "pair 3 is not a finite number"},        // no comma at all
      {"0,0\nx,1\n", 1, "pair 2 is not a finite number"},
      {"0,0\n1,0\n2,", 2, "ends after the x of pair 3 without its y"},
      {"0,0\n1,0\n2", 2, "ends after the x of pair 3 without its y"},
      {"0,0\n1,inf\n", 1, "pair 2 is not a finite number"},
  };
  for (const Case& c : cases)
  {
    Planner planner;
    std::string err;
    const std::string path = writeFile("bad.txt", c.text);
    EXPECT_FALSE(load(&planner, path, 1.0, &err)) << c.text;
    EXPECT_EQ(c.kept, planner.waypoints_.size()) << c.text;
    // The spline is still built from the kept pairs: 2 pairs end at parameter 1, a single pair at
    // 0. Subtracting 1.0 makes the comparison one of doubles.
    EXPECT_EQ(c.kept - 1.0, planner.spline_max_t_) << c.text;
    const std::string why = trackRefusal(path, planner.load_report_);
    EXPECT_NE(std::string::npos, why.find(c.message)) << why;
  }
}

// Coordinates so large that the spline, its lengths or the distance
// polynomials of the nearest-point search are not finite refuse the track
// (the shipped race track scaled by 1e160 burnt a core on NaN solves).
TEST(CarLoadPath, ATrackWhoseSplineIsNotFiniteIsRefused)
{
  struct Case
  {
    const char* what;
    const char* last_line;
    double scale;
    bool loads;
  };
  // Squared distances set the limit: 1e160 squared passes the largest double, about 1.8e308, while
  // 1e100 squared is 1e200 and fits. With scale 1e308 the coordinate 3 overflows by itself. The
  // point at 1e308 is finite, but the spline through it is not.
  const Case cases[] = {
      {"last point 1e308", "1e308,1e308\n", 1.0, false}, {"scaled by 1e160", "3,1\n", 1e160, false},
      {"scaled by 1e100", "3,1\n", 1e100, true},         {"scaled by 1e6", "3,1\n", 1e6, true},
      {"the usual scale", "3,1\n", 0.0025, true},        {"scaled past the largest double", "3,1\n", 1e308, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Planner planner;
    const std::string path = writeFile("huge.txt", std::string("0,0\n1,0\n2,1\n") + c.last_line);
    EXPECT_EQ(c.loads, load(&planner, path, c.scale));
    EXPECT_EQ(c.loads ? TrackFault::None : TrackFault::NotFinite, planner.load_report_.fault);
  }
}

// Many pairs at one point load, and the report tells a node the track has
// no length.
TEST(CarLoadPath, ATrackOfNoLengthLoadsAndIsReported)
{
  std::string hundred;
  for (int i = 0; i < 100; ++i)
    hundred += "2,3\n";
  Planner planner;
  const std::string path = writeFile("point.txt", hundred);
  // Loading succeeds even so; zero_length is a separate flag that a caller has to check besides
  // the return value.
  ASSERT_TRUE(load(&planner, path, 1.0));
  EXPECT_TRUE(planner.load_report_.zero_length);
  EXPECT_NE(std::string::npos, trackRefusal(path, planner.load_report_).find("a track of no length"));
}

TEST(CarLoadPath, BlanksAndLineBreaksMayStandBeforeEachNumber)
{
  Planner planner;
  // A line break after the comma does not end a pair: "3," and "4" on the next line form (3, 4),
  // hence two way points from three lines.
  ASSERT_TRUE(load(&planner, writeFile("blanks.txt", "  1.5,  2\n\t3,\n4\n"), 1.0));
  ASSERT_EQ(2u, planner.waypoints_.size());
  EXPECT_EQ(2.0, planner.waypoints_[0].y);
  EXPECT_EQ(4.0, planner.waypoints_[1].y);
}
}  // namespace PathPlanner
