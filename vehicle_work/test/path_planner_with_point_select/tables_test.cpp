// Curvature and speed-limit tables, knot values, cur.txt / xy.txt and the
// "here right" line of the vehicle_work build.
#include "planner_test_support.h"

#include <sys/stat.h>

namespace PathPlanner
{
using namespace test_support;

TEST(ThreePointCurvature, SignFollowsTheTurnAndFlatStepsGiveZero)
{
  struct Case
  {
    double ax, ay, bx, by, cx, cy, expected;
  };
  // y = x^2 / 2 through x = -1, 0, 1: y'' = 1, slope 0.5 at C gives (1.25)^-1.5.
  const double parabola = 1.0 / std::pow(1.25, 1.5);
  const Case cases[] = {
      {-1, 0.5, 0, 0, 1, 0.5, parabola},   // left turn
      {1, 0.5, 0, 0, -1, 0.5, -parabola},  // the same points backwards: right turn
      {0, 0, 1, 0, 2, 0, 0.0},             // straight
      {0, 0, 0, 1, 0, 2, 0.0},             // vertical: x steps below 1e-5
      {0, 0, 1, 1, 1 + 5e-6, 2, 0.0},      // C - B below 1e-5
      {0, 0, 5e-6, 1, 1, 2, 0.0},          // B - A below 1e-5
      {0, 0, 1, 1, 4e-6, 2, 0.0},          // C - A below 1e-5
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.expected, threePointCurvature(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), 1e-12)
        << c.ax << "," << c.ay << " " << c.bx << "," << c.by << " " << c.cx << "," << c.cy;
}

TEST(SpeedLimit, LateralAccelerationOverCurvatureCappedAt30)
{
  EXPECT_EQ(std::sqrt(6.370000000000001), speedLimitForCurvature(1.0));
  EXPECT_EQ(std::sqrt(6.370000000000001), speedLimitForCurvature(-1.0));
  EXPECT_NEAR(std::sqrt(6.37 * 2), speedLimitForCurvature(0.5), 1e-12);
  EXPECT_EQ(30.0, speedLimitForCurvature(0.0));
  EXPECT_EQ(30.0, speedLimitForCurvature(1e-4));
}

TEST(VehicleTables, StraightTrackGivesFlatTablesTheKnotsAndTheFiles)
{
  scratchFolder();
  Planner planner;
  planner.waypoints_ = sample_tracks::straightLine(4);
  testing::internal::CaptureStdout();
  planner.computeSplineWithPoints();
  EXPECT_EQ("here right\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(3.0, planner.spline_max_t_);
  // 0.01 added up reaches 2.99999... below 3: 300 steps, then the last again.
  ASSERT_EQ(301u, planner.curvature_.size());
  ASSERT_EQ(301u, planner.speed_limit_.size());
  for (std::size_t i = 0; i < 301; ++i)
  {
    EXPECT_EQ(0.0, planner.curvature_[i]) << i;
    EXPECT_EQ(30.0, planner.speed_limit_[i]) << i;
  }
  EXPECT_EQ((std::vector<double>{0, 1, 2, 3}), planner.knot_x_);
  EXPECT_EQ((std::vector<double>{0, 0, 0, 0}), planner.knot_y_);
  EXPECT_EQ(3.0, planner.end_x_);
  EXPECT_EQ(0.0, planner.end_y_);

  const std::string xy = readFile("xy.txt");
  EXPECT_EQ(300u, countLines(xy));
  EXPECT_EQ("0.01,0\n0.02,0\n", xy.substr(0, 14));
  const std::string cur = readFile("cur.txt");
  EXPECT_EQ(301u, countLines(cur));
  EXPECT_EQ("0\n0\n", cur.substr(0, 4));
}

TEST(VehicleTables, OneUnitOfParameterHas99StepsAndVerticalTracksAreFlat)
{
  const Planner two = plannerThrough({sample_tracks::point(0, 0), sample_tracks::point(1, 1)});
  EXPECT_EQ(100u, two.curvature_.size());
  std::vector<geometry_msgs::Point> vertical;
  for (int i = 0; i < 5; ++i)
    vertical.push_back(sample_tracks::point(2.0, 0.7 * i * i));
  const Planner up = plannerThrough(vertical);
  ASSERT_EQ(tableSteps(4.0).size() + 1, up.curvature_.size());
  for (std::size_t i = 0; i < up.curvature_.size(); ++i)
  {
    EXPECT_EQ(0.0, up.curvature_[i]);
    EXPECT_EQ(30.0, up.speed_limit_[i]);
  }
}

// 41 points on a circle of radius 2: away from the natural ends, most
// entries near +-0.5 and speed limits near sqrt(6.37 * 2).
TEST(VehicleTables, CircleGivesCurvatureOneOverRadiusSignedByDirection)
{
  for (int direction : {+1, -1})
  {
    std::vector<geometry_msgs::Point> circle;
    for (int i = 0; i <= 40; ++i)
    {
      const double phi = direction * 2 * M_PI * (i % 40) / 40;
      circle.push_back(sample_tracks::point(2 * std::cos(phi), 2 * std::sin(phi)));
    }
    const Planner planner = plannerThrough(circle);
    ASSERT_EQ(tableSteps(40.0).size() + 1, planner.curvature_.size());
    std::size_t near_half = 0, middle = 0;
    for (std::size_t i = 500; i < 3500; ++i)
    {
      ++middle;
      const double c = planner.curvature_[i];
      if (std::abs(c - direction * 0.5) < 0.02)
      {
        ++near_half;
        EXPECT_NEAR(std::sqrt(6.37 * 2), planner.speed_limit_[i], 0.08);
      }
    }
    EXPECT_GT(near_half, middle * 9 / 10) << direction;
  }
}

TEST(VehicleTables, AreOnlyAppendedToBehindWhatANodePutInFront)
{
  scratchFolder();
  Planner planner;
  planner.speed_limit_.push_back(1.5);  // a node's target speed at index 0
  planner.waypoints_ = sample_tracks::straightLine(2);
  testing::internal::CaptureStdout();
  planner.computeSplineWithPoints();
  EXPECT_EQ(101u, planner.speed_limit_.size());
  EXPECT_EQ(1.5, planner.speed_limit_[0]);
  EXPECT_EQ(100u, planner.curvature_.size());
  planner.computeSplineWithPoints();  // a second build appends a second set
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(201u, planner.speed_limit_.size());
  EXPECT_EQ(200u, planner.curvature_.size());
  EXPECT_EQ(4u, planner.knot_x_.size());
  EXPECT_EQ(100u, countLines(readFile("cur.txt")));  // this build's entries
}

TEST(VehicleTables, WithoutWayPointsNothingIsBuiltOrWritten)
{
  const std::string xy = writeFile("xy.txt", "keep\n");
  Planner planner;
  testing::internal::CaptureStdout();
  planner.computeSplineWithPoints();
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_TRUE(planner.curvature_.empty());
  EXPECT_EQ("keep\n", readFile(xy));
}

// An inspection file that cannot be created (here a folder stands in its
// place, which stops root too) loses its lines; the tables are built all
// the same and the planner names the file, so that a node can warn once.
TEST(VehicleTables, InspectionFilesThatCannotBeCreatedAreNamed)
{
  const std::string home = scratchFolder();
  struct Case
  {
    std::vector<std::string> folders;  // created where the files belong
    std::string warning;               // "" for none
  };
  const Case cases[] = {
      {{}, ""},
      {{"cur.txt"}, "Cannot create cur.txt in "},
      {{"xy.txt"}, "Cannot create xy.txt in "},
      {{"cur.txt", "xy.txt"}, "Cannot create cur.txt and xy.txt in "},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    const std::string dir = home + "/unwritable_" + std::to_string(n++);
    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    ASSERT_EQ(0, chdir(dir.c_str()));
    for (const std::string& f : c.folders)
      ASSERT_EQ(0, mkdir(f.c_str(), 0755));
    Planner planner = plannerThrough(sample_tracks::straightLine(3));
    EXPECT_EQ(c.folders, planner.unwritten_files_);
    EXPECT_FALSE(planner.curvature_.empty());
    EXPECT_EQ(planner.curvature_.size(), planner.speed_limit_.size());
    const std::string warning = unwrittenFilesWarning(planner);
    if (c.warning.empty())
      EXPECT_EQ("", warning);
    else
    {
      EXPECT_EQ(0u, warning.find(c.warning + dir + ":")) << warning;
    }
  }
  ASSERT_EQ(0, chdir(home.c_str()));
}

TEST(VehicleTables, TableLookUpIsFloorOfTOverTheStepClampedToTheTable)
{
  const std::vector<double> table{10, 11, 12, 13};
  struct Case
  {
    double t, entry;
  };
  // 0.29 / 0.01 = 28.999999999999996 rounds down: the step's own arithmetic.
  const Case cases[] = {{0.0, 10},   {1e-4, 10},  {0.0099, 10}, {0.01, 11},
                        {0.025, 12}, {0.031, 13}, {5.0, 13},    {-1.0, 10}};
  for (const Case& c : cases)
    EXPECT_EQ(c.entry, tableEntryAt(table, c.t)) << c.t;
  std::vector<double> long_table(40);
  for (std::size_t i = 0; i < long_table.size(); ++i)
    long_table[i] = static_cast<double>(i);
  EXPECT_EQ(28.0, tableEntryAt(long_table, 0.29));
  EXPECT_TRUE(std::isnan(tableEntryAt(table, NAN)));
  EXPECT_TRUE(std::isnan(tableEntryAt({}, 0.5)));
}
}  // namespace PathPlanner
