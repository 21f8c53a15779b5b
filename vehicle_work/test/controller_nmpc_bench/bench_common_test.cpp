// The pieces both bench nodes share: goal test and recording file.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <node_common/bench_goal.h>
#include <node_common/bench_record.h>

namespace
{
TEST(BenchGoal, CountsOnlyAfterProgressAlongTheTrack)
{
  const double max_t = 200.0;
  BenchGoal::GoalWatch goal;
  // At the start of a track whose end lies near its start.
  goal.observe(0.0001);
  EXPECT_FALSE(goal.reached(0.1, max_t));
  // Half way round: still not.
  goal.observe(100.0);
  EXPECT_FALSE(goal.reached(0.1, max_t));
  // Past 90 % of the track, within 0.25 of its end.
  goal.observe(185.0);
  EXPECT_TRUE(goal.reached(0.2499, max_t));
  EXPECT_FALSE(goal.reached(0.25, max_t));
  EXPECT_FALSE(goal.reached(std::numeric_limits<double>::quiet_NaN(), max_t));
  // Progress is kept when the nearest point falls back (a wrap to the start).
  goal.observe(0.5);
  goal.observe(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(goal.progress(), 185.0);
  EXPECT_TRUE(goal.reached(0.1, max_t));
}

TEST(BenchGoal, Distance)
{
  EXPECT_DOUBLE_EQ(BenchGoal::distanceToEnd(1.0, 2.0, 4.0, 6.0), 5.0);
}

std::string readAll(const std::string& path)
{
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class BenchRecordTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/bench_record_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override
  {
    unlink(BenchRecord::recordPath(dir_, "rec1.txt").c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
};

TEST_F(BenchRecordTest, ReplacesTheFileAndWritesDefaultFormattedLines)
{
  const std::string path = BenchRecord::recordPath(dir_, "rec1.txt");
  {
    std::ofstream old(path);
    old << "old contents that must go\n";
  }
  BenchRecord::RecordFile record;
  ASSERT_TRUE(record.open(path));
  EXPECT_EQ(readAll(path), "");
  EXPECT_TRUE(record.writeLine(1.0, -2.5));
  EXPECT_TRUE(record.writeLine(3.14159265, 123456789.0));
  // Written through: readable before the file is closed.
  EXPECT_EQ(readAll(path), "1 -2.5\n3.14159 1.23457e+08\n");
  record.close();
  EXPECT_FALSE(record.writeLine(0.0, 0.0));
  EXPECT_EQ(readAll(path), "1 -2.5\n3.14159 1.23457e+08\n");
}

TEST_F(BenchRecordTest, ASecondWriterIsRefusedAndTheFirstKeepsItsFile)
{
  const std::string path = BenchRecord::recordPath(dir_, "rec1.txt");
  BenchRecord::RecordFile first;
  BenchRecord::RecordFile second;
  ASSERT_TRUE(first.open(path));
  first.writeLine(1.0, 2.0);
  EXPECT_FALSE(second.open(path));
  EXPECT_FALSE(second.isOpen());
  first.writeLine(3.0, 4.0);
  EXPECT_EQ(readAll(path), "1 2\n3 4\n");
  first.close();
  EXPECT_TRUE(second.open(path));
}

TEST(BenchRecordPath, JoinsFolderAndName)
{
  EXPECT_EQ(BenchRecord::recordPath("", "rec1.txt"), "rec1.txt");
  EXPECT_EQ(BenchRecord::recordPath("/data/runs", "rec1.txt"), "/data/runs/rec1.txt");
  EXPECT_EQ(BenchRecord::recordPath("/data/runs/", "rec1.txt"), "/data/runs/rec1.txt");
  BenchRecord::RecordFile record;
  EXPECT_FALSE(record.open("/nonexistent-folder/rec1.txt"));
}
}  // namespace
