// The recording file both bench nodes write.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <node_common/bench_record.h>

namespace
{
// Opens the file separately from the writer, so it sees only what has already left the writer's
// own buffer.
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
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/bench_record_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override
  {
    // rmdir removes only an empty folder, so the recording has to go first.
    unlink(BenchRecord::recordPath(dir_, "rec1.txt").c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
};

// Default stream formatting keeps six significant digits: 3.14159265 is written as 3.14159 and
// 123456789 as 1.23457e+08.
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
  // A refused open must not empty the file on its way: the line "1 2" written before it is still
  // expected below.
  EXPECT_FALSE(second.open(path));
  EXPECT_FALSE(second.isOpen());
  first.writeLine(3.0, 4.0);
  EXPECT_EQ(readAll(path), "1 2\n3 4\n");
  first.close();
  // Closing the first writer frees the file for the next one.
  EXPECT_TRUE(second.open(path));
}

TEST(BenchRecordPath, JoinsFolderAndName)
{
  // An empty folder yields the bare name; joining with a slash would point to the root directory.
  EXPECT_EQ(BenchRecord::recordPath("", "rec1.txt"), "rec1.txt");
  EXPECT_EQ(BenchRecord::recordPath("/data/runs", "rec1.txt"), "/data/runs/rec1.txt");
  EXPECT_EQ(BenchRecord::recordPath("/data/runs/", "rec1.txt"), "/data/runs/rec1.txt");
  BenchRecord::RecordFile record;
  EXPECT_FALSE(record.open("/nonexistent-folder/rec1.txt"));
}
}  // namespace
