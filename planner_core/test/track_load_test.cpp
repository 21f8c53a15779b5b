// Loading a track file whole: what each kind of file gives, how a node is
// told why it is refused, and that a file rewritten while it is read never
// gives part of itself.
#include "planner_core/track_load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace PathPlanner
{
namespace
{
class TrackFile
{
public:
  explicit TrackFile(const std::string& content)
  {
    char name[] = "/tmp/track_load_test_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    path_ = name;
    write(content);
  }
  ~TrackFile() { std::remove(path_.c_str()); }
  void write(const std::string& content) const
  {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << content;
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// `pairs` pairs "i 2i", one per line.
std::string longTrack(int pairs)
{
  std::string text;
  for (int i = 0; i < pairs; ++i)
    text += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
  return text;
}
}  // namespace

TEST(TrackLoad, EachKindOfFileAndWhatTheNodeIsTold)
{
  struct Case
  {
    const char* what;
    std::string content;
    TrackFault fault;
    std::size_t pairs;
    bool zero_length;
    const char* told;  // a piece of trackRefusal; "" when the track is usable
  };
  const Case cases[] = {
      {"two pairs", "1 2\n3 4\n", TrackFault::None, 2, false, ""},
      {"a header line", "x y\n1 2\n3 4\n", TrackFault::NotANumber, 0, false,
       "holds something other than number pairs: pair 1"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "1 2\n3 4\n",
       TrackFault::NotANumber, 0, false, "pair 1 is not a finite number"},
      {"binary data", std::string("1 2\n\0\x01\x02", 7), TrackFault::NotANumber, 1, true, "after 1 pairs"},
      {"nan after two pairs", "1 2\n3 4\nnan 5\n", TrackFault::NotANumber, 2, false, "pair 3"},
      {"an x without its y", "1 2\n3", TrackFault::IncompletePair, 1, true, "ends after the x of pair 2"},
      {"no pair", "", TrackFault::None, 0, false, "holds no point pair"},
      {"blanks only", " \n\n", TrackFault::None, 0, false, "holds no point pair"},
      {"one pair", "1.5 2.5\n", TrackFault::None, 1, true, "a track of no length: all its 1 points lie at (1.5, 2.5)"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const TrackFile file(c.content);
    std::vector<geometry_msgs::Point> points;
    const TrackLoadReport r = loadTrackPoints(file.path(), "%lf %lf", 1.0, &points);
    EXPECT_EQ(c.fault, r.fault);
    EXPECT_EQ(c.pairs, r.pairs);
    EXPECT_EQ(c.pairs, points.size());
    EXPECT_EQ(c.zero_length, r.zero_length);
    const std::string told = trackRefusal(file.path(), r);
    if (std::string(c.told).empty())
      EXPECT_EQ("", told);
    else
    {
      EXPECT_NE(std::string::npos, told.find(c.told)) << told;
      EXPECT_NE(std::string::npos, told.find("Track file " + file.path())) << told;
      EXPECT_EQ(std::string::npos, told.find("Cannot read")) << "the file was read: " << told;
    }
  }
}

TEST(TrackLoad, OnlyAFileThatCannotBeReadIsCalledUnreadable)
{
  char folder[] = "/tmp/track_load_folder_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  struct Case
  {
    std::string path;
    TrackFault fault;
    const char* told;
  };
  const Case cases[] = {
      {"/nonexistent/track.txt", TrackFault::CannotOpen, "No such file or directory"},
      {folder, TrackFault::ReadError, "Is a directory"},
  };
  for (const Case& c : cases)
  {
    std::vector<geometry_msgs::Point> points;
    const TrackLoadReport r = loadTrackPoints(c.path, "%lf %lf", 1.0, &points);
    EXPECT_EQ(c.fault, r.fault) << c.path;
    EXPECT_TRUE(points.empty());
    const std::string told = trackRefusal(c.path, r);
    EXPECT_EQ(0u, told.find("Cannot read track file " + c.path + ": ")) << told;
    EXPECT_NE(std::string::npos, told.find(c.told)) << told;
  }
  rmdir(folder);
}

TEST(TrackLoad, AllPointsAtOnePlaceIsATrackOfNoLength)
{
  struct Case
  {
    std::string content;
    bool zero_length;
  };
  std::string same;
  for (int i = 0; i < 100; ++i)
    same += "3 -4\n";
  const Case cases[] = {{same, true}, {same + "3 -4.000001\n", false}, {"0 0\n0 0\n", true}, {"0 0\n1 0\n", false}};
  for (const Case& c : cases)
  {
    const TrackFile file(c.content);
    std::vector<geometry_msgs::Point> points;
    const TrackLoadReport r = loadTrackPoints(file.path(), "%lf %lf", 1.0, &points);
    EXPECT_EQ(TrackFault::None, r.fault);
    EXPECT_EQ(c.zero_length, r.zero_length) << c.content.substr(0, 20);
    EXPECT_EQ(c.zero_length, !trackRefusal(file.path(), r).empty());
  }
}

// A writer replaces the file's content over and over, each time truncating
// it and writing it back in small pieces, as an editor or a copy does, with
// rests between (inside a rewrite it may stop for milliseconds while the
// file system flushes the old content). Every load must give the whole track
// or refuse it; never a shorter one. With long rests most loads fall between
// two rewrites; with almost none, the file is hardly ever whole.
TEST(TrackLoad, FileRewrittenWhileReadGivesTheWholeTrackOrNone)
{
  for (const int rest_ms : {150, 1})
  {
    SCOPED_TRACE(rest_ms);
    const std::string content = longTrack(3000);
    const TrackFile file(content);
    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
          while (!stop)
          {
            std::FILE* f = std::fopen(file.path().c_str(), "w");
            for (std::size_t at = 0; f != nullptr && at < content.size(); at += 4096)
            {
              std::fwrite(content.data() + at, 1, std::min<std::size_t>(4096, content.size() - at), f);
              std::fflush(f);
              std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            if (f != nullptr)
              std::fclose(f);
            std::this_thread::sleep_for(std::chrono::milliseconds(rest_ms));
          }
        });
    StableReadSettings quick;
    quick.attempts = 3;
    quick.settle_s = 0.03;
    quick.quiet_s = 0.1;
    quick.pause_s = 0.001;
    int whole = 0;
    int refused = 0;
    for (int load = 0; load < 15; ++load)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      std::vector<geometry_msgs::Point> points;
      const TrackLoadReport r = loadTrackPoints(file.path(), "%lf %lf", 1.0, &points, quick);
      if (r.fault == TrackFault::ChangedWhileRead)
      {
        EXPECT_TRUE(points.empty());
        EXPECT_NE(std::string::npos, trackRefusal(file.path(), r).find("kept changing while it was read"));
        ++refused;
        continue;
      }
      EXPECT_EQ(TrackFault::None, r.fault);
      EXPECT_EQ(3000u, points.size()) << "load " << load << " gave part of the track";
      ++whole;
    }
    stop = true;
    writer.join();
    std::printf("rests of %d ms: %d loads whole, %d refused\n", rest_ms, whole, refused);

    // Once the writer has stopped, the file loads whole.
    std::vector<geometry_msgs::Point> points;
    EXPECT_EQ(TrackFault::None, loadTrackPoints(file.path(), "%lf %lf", 1.0, &points).fault);
    EXPECT_EQ(3000u, points.size());
  }
}

TEST(TrackLoad, AStreamIsReadOnceAsItComes)
{
  std::vector<geometry_msgs::Point> points;
  const TrackLoadReport r = loadTrackPoints("/dev/null", "%lf %lf", 1.0, &points);
  EXPECT_EQ(TrackFault::None, r.fault);
  EXPECT_EQ(0u, r.pairs);
  // An endless device is not read forever: binary zeros are no number.
  const TrackLoadReport zeros = loadTrackPoints("/dev/zero", "%lf %lf", 1.0, &points);
  EXPECT_NE(TrackFault::None, zeros.fault);
}
}  // namespace PathPlanner
