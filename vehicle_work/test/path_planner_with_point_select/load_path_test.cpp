// Track files of the vehicle_work build: pairing, scaling, the repeated last
// point, point selection of long tracks, and files that are missing or bad.
#include "planner_test_support.h"

#include <vehicle_work/path_planner_point_selection.h>

#include <sstream>

namespace PathPlanner
{
using namespace test_support;

namespace
{
bool load(Planner* planner, const std::string& path, double scale, std::string* err = nullptr)
{
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool ok = planner->loadPath(path, scale);
  testing::internal::GetCapturedStdout();
  const std::string e = testing::internal::GetCapturedStderr();
  if (err)
    *err = e;
  return ok;
}

std::string pairsText(const std::vector<geometry_msgs::Point>& points)
{
  std::ostringstream out;
  out.precision(17);
  for (const auto& p : points)
    out << p.x << ' ' << p.y << '\n';
  return out.str();
}

std::vector<std::size_t> keptIndices(const std::vector<bool>& keep)
{
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < keep.size(); ++i)
    if (keep[i])
      kept.push_back(i);
  return kept;
}
}  // namespace

TEST(VehicleLoadPath, PairsAreScaledAndTheLastPointIsRepeated)
{
  for (const char* text : {"1.5 2.5\n3 4\n", "1.5 2.5 3 4\n"})
  {
    Planner planner;
    ASSERT_TRUE(load(&planner, writeFile("two.txt", text), 2.0)) << text;
    ASSERT_EQ(3u, planner.waypoints_.size()) << text;
    const double expected[3][2] = {{3, 5}, {6, 8}, {6, 8}};
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_EQ(expected[i][0], planner.waypoints_[i].x);
      EXPECT_EQ(expected[i][1], planner.waypoints_[i].y);
      EXPECT_EQ(0.0, planner.waypoints_[i].z);
    }
    EXPECT_EQ(2.0, planner.spline_max_t_);
    EXPECT_EQ(2.0, planner.weight_divisor_);
    EXPECT_DOUBLE_EQ(6.0, planner.end_x_);
    EXPECT_DOUBLE_EQ(8.0, planner.end_y_);
  }
}

TEST(VehicleLoadPath, ShortTracksKeepEveryPoint)
{
  const auto points = sample_tracks::randomWalk(150, 3);
  Planner planner;
  ASSERT_TRUE(load(&planner, writeFile("t150.txt", pairsText(points)), 1.0));
  EXPECT_EQ(151u, planner.waypoints_.size());
  EXPECT_EQ(150.0, planner.spline_max_t_);
  EXPECT_EQ(151u, planner.knot_x_.size());
}

// Straight lines weigh 0.5 a point, so the quotas follow from N alone:
// 400 points: quota 25 per window, even offsets kept, then the last point;
// 201 points: quotas 50 and 1, nothing dropped.
TEST(VehicleLoadPath, LongStraightTracksAreThinnedByTheirQuotas)
{
  struct Case
  {
    int n;
    std::size_t waypoints;
  };
  for (const Case c : {Case{400, 201}, Case{201, 202}})
  {
    Planner planner;
    ASSERT_TRUE(load(&planner, writeFile("line.txt", pairsText(sample_tracks::straightLine(c.n))), 1.0));
    ASSERT_EQ(c.waypoints, planner.waypoints_.size()) << c.n;
    if (c.n == 400)
    {
      for (std::size_t i = 0; i < 200; ++i)
        EXPECT_EQ(2.0 * i, planner.waypoints_[i].x);
      EXPECT_EQ(399.0, planner.waypoints_[200].x);
    }
  }
}

// N = 710 straight points: quota ceil(10000/710) = 15 in the full windows
// (q = 3, r = 5: ten groups of 3, five of 4) and ceil(2000/710) = 3 in the
// last window of 10 (offsets 0, 3, 6). N = 1429: quota 7 in the full windows
// (offsets 0, 7, ..., 42) and 5 in the last of 29 (offsets 0, 5, 11, 17, 23).
TEST(VehiclePointSelection, WindowsAreCutIntoTheirQuotaOfGroups)
{
  const std::vector<std::size_t> kept710 = keptIndices(selectTrackPoints(sample_tracks::straightLine(710), 2.0));
  const std::vector<std::size_t> first_window{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 34, 38, 42, 46};
  ASSERT_EQ(14u * 15u + 3u, kept710.size());
  EXPECT_EQ(first_window, std::vector<std::size_t>(kept710.begin(), kept710.begin() + 15));
  EXPECT_EQ((std::vector<std::size_t>{700, 703, 706}), std::vector<std::size_t>(kept710.end() - 3, kept710.end()));

  const std::vector<std::size_t> kept1429 = keptIndices(selectTrackPoints(sample_tracks::straightLine(1429), 2.0));
  ASSERT_EQ(28u * 7u + 5u, kept1429.size());
  EXPECT_EQ((std::vector<std::size_t>{50, 57, 64, 71, 78, 85, 92}),
            std::vector<std::size_t>(kept1429.begin() + 7, kept1429.begin() + 14));
  EXPECT_EQ((std::vector<std::size_t>{1400, 1405, 1411, 1417, 1423}),
            std::vector<std::size_t>(kept1429.end() - 5, kept1429.end()));
}

// On a bending track the points go where the curvature is: weight 0.5 a
// point on the straight, about 0.5 + 1/radius = 1 in the bend.
TEST(VehiclePointSelection, BendsKeepMorePointsThanStraights)
{
  std::vector<geometry_msgs::Point> track = sample_tracks::straightLine(500);
  for (int i = 0; i < 100; ++i)  // then a tight half circle of radius 2
    track.push_back(
        sample_tracks::point(499 + 2 * std::sin(M_PI * (i + 1) / 100), 2 - 2 * std::cos(M_PI * (i + 1) / 100)));
  const std::vector<bool> keep = selectTrackPoints(track, 2.0);
  std::size_t straight = 0, bend = 0;
  for (std::size_t i = 0; i < keep.size(); ++i)
    (i < 500 ? straight : bend) += keep[i];
  EXPECT_TRUE(keep.front());
  EXPECT_GT(bend * 500 * 2, straight * 100 * 3);  // density in the bend at least 1.5x
  EXPECT_GE(straight + bend, 200u);
}

TEST(VehicleLoadPath, AMissingFileFailsAndChangesOnlyTheWayPoints)
{
  Planner planner;
  ASSERT_TRUE(load(&planner, writeFile("good.txt", "0 0\n1 0\n2 1\n"), 1.0));
  const std::size_t table_size = planner.curvature_.size();
  const double end_x = planner.end_x_;
  std::string err;
  EXPECT_FALSE(load(&planner, scratchFolder() + "/no_such_track.txt", 1.0, &err));
  EXPECT_TRUE(planner.waypoints_.empty());
  EXPECT_EQ(3.0, planner.spline_max_t_);
  EXPECT_EQ(table_size, planner.curvature_.size());
  EXPECT_EQ(end_x, planner.spline_x_(3.0));
  EXPECT_EQ("", err);
  // A later good load works normally.
  ASSERT_TRUE(load(&planner, writeFile("good2.txt", "5 5\n6 5\n"), 1.0));
  EXPECT_EQ(3u, planner.waypoints_.size());
  EXPECT_EQ(2.0, planner.spline_max_t_);
  EXPECT_NEAR(6.0, planner.spline_x_(1.0), 1e-12);
  EXPECT_NEAR(5.0, planner.spline_x_(0.0), 1e-12);
}

TEST(VehicleLoadPath, AFileWithoutPairsIsReadButBuildsNothing)
{
  for (const char* text : {"", "\n \t\n"})
  {
    Planner planner;
    EXPECT_TRUE(load(&planner, writeFile("empty.txt", text), 1.0));
    EXPECT_TRUE(planner.waypoints_.empty());
    EXPECT_TRUE(planner.spline_x_.empty());
    EXPECT_TRUE(planner.curvature_.empty());
    EXPECT_EQ(0.0, planner.spline_max_t_);
  }
}

TEST(VehicleLoadPath, OnePairGivesTwoWayPoints)
{
  Planner planner;
  ASSERT_TRUE(load(&planner, writeFile("one.txt", "2 3\n"), 1.0));
  EXPECT_EQ(2u, planner.waypoints_.size());
  EXPECT_EQ(1.0, planner.spline_max_t_);
  EXPECT_EQ(100u, planner.speed_limit_.size());
}

// Bad content ends the reading: the pairs before it make the track, the
// result is false, and the load report says why (the planner prints nothing).
TEST(VehicleLoadPath, BadContentKeepsTheEarlierPairsAndFails)
{
  struct Case
  {
    const char* text;
    std::size_t pairs_kept;
    const char* message;
  };
  const Case cases[] = {
      {"0 0\n1 0\nabc\n2 0\n", 2, "pair 3 is not a finite number"},
      {"0 0\n1 0\n2,0\n3 0\n", 2, "pair 3 is not a finite number"},
      {"0 0\n1 0\n2\n", 2, "ends after the x of pair 3 without its y"},
      {"0 0\n1 nan\n", 1, "pair 2 is not a finite number"},
      {"1,2\n", 0, "pair 1 is not a finite number"},
      {"x y\n0 0\n1 0\n", 0, "pair 1 is not a finite number (text, a header line"},
      {"\xEF\xBB\xBF"
       "0 0\n1 0\n",
       0, "pair 1 is not a finite number"},
  };
  for (const Case& c : cases)
  {
    Planner planner;
    std::string err;
    const std::string path = writeFile("bad.txt", c.text);
    EXPECT_FALSE(load(&planner, path, 1.0, &err)) << c.text;
    EXPECT_EQ(c.pairs_kept == 0 ? 0u : c.pairs_kept + 1, planner.waypoints_.size()) << c.text;
    EXPECT_EQ(c.pairs_kept == 0 ? 0.0 : static_cast<double>(c.pairs_kept), planner.spline_max_t_) << c.text;
    const std::string why = trackRefusal(path, planner.load_report_);
    EXPECT_NE(std::string::npos, why.find(c.message)) << why;
    EXPECT_EQ(0u, why.find("Track file " + path + " ")) << why;
  }
}

TEST(VehicleLoadPath, AFolderIsNotATrack)
{
  Planner planner;
  std::string err;
  const std::string folder = scratchFolder();
  EXPECT_FALSE(load(&planner, folder, 1.0, &err));
  EXPECT_TRUE(planner.waypoints_.empty());
  EXPECT_EQ(TrackFault::ReadError, planner.load_report_.fault);
  EXPECT_EQ("Cannot read track file " + folder + ": Is a directory", trackRefusal(folder, planner.load_report_));
}

// Coordinates so large that the spline through them is not finite (the
// last line of a track replaced by 1e308 1e308, or the squares of the
// distances overflowing) refuse the track; a large but sound track loads.
TEST(VehicleLoadPath, ATrackWhoseSplineIsNotFiniteIsRefused)
{
  struct Case
  {
    const char* what;
    const char* last_line;
    double scale;
    bool loads;
  };
  const Case cases[] = {
      {"last point 1e308", "1e308 1e308\n", 1.0, false},
      {"last point -1e308", "3 -1e308\n", 1.0, false},
      {"scaled by 1e160", "3 1\n", 1e160, false},
      {"scaled by 1e150", "3 1\n", 1e150, true},
      {"scaled by 1e6", "3 1\n", 1e6, true},
      {"last point 1e12", "1e12 1e12\n", 1.0, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Planner planner;
    const std::string path = writeFile("huge.txt", std::string("0 0\n1 0\n2 1\n") + c.last_line);
    EXPECT_EQ(c.loads, load(&planner, path, c.scale));
    EXPECT_EQ(c.loads ? TrackFault::None : TrackFault::NotFinite, planner.load_report_.fault);
    EXPECT_EQ(c.loads, trackRefusal(path, planner.load_report_).empty()) << trackRefusal(path, planner.load_report_);
  }
}

// One pair, or many pairs at one point, load as a track of no length: true
// (the planner works from one pair on), but the report tells a node.
TEST(VehicleLoadPath, ATrackOfNoLengthLoadsAndIsReported)
{
  std::string hundred;
  for (int i = 0; i < 100; ++i)
    hundred += "2 3\n";
  for (const std::string& text : {std::string("2 3\n"), hundred})
  {
    Planner planner;
    const std::string path = writeFile("point.txt", text);
    ASSERT_TRUE(load(&planner, path, 1.0));
    EXPECT_TRUE(planner.load_report_.zero_length);
    EXPECT_NE(std::string::npos, trackRefusal(path, planner.load_report_).find("a track of no length: all its"));
  }
  Planner planner;
  ASSERT_TRUE(load(&planner, writeFile("two.txt", "2 3\n2 3.5\n"), 1.0));
  EXPECT_FALSE(planner.load_report_.zero_length);
}

TEST(VehicleLoadPath, TheShippedLabTrackLoads)
{
  Planner planner;
  ASSERT_TRUE(load(&planner, VEHICLE_WORK_TRACKS_DIR "/test_c.txt", 1.0));
  EXPECT_GE(planner.waypoints_.size(), 2u);
  EXPECT_EQ(planner.waypoints_.size() - 1.0, planner.spline_max_t_);
  EXPECT_GT(planner.lengthOfSpline(0, planner.spline_max_t_), 10.0);
}
}  // namespace PathPlanner
