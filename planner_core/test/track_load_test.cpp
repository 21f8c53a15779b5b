// Loading a track file whole: what each kind of file gives, how a node is
// told why it is refused, and that a file rewritten while it is read never
// gives part of itself.
#include "planner_core/track_load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace PathPlanner
{
namespace
{
// Owns one temporary file for the length of a test. The destructor removes the path, so keep a
// single object per file and let it outlive whatever still reads or writes that path.
class TrackFile
{
public:
  explicit TrackFile(const std::string& content)
  {
    char name[] = "/tmp/track_load_test_XXXXXX";
    // mkstemp overwrites the Xs in place, which is why the name is a writable array, and it
    // creates the file. The descriptor is closed at once because write() opens the file again by
    // its path.
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    path_ = name;
    write(content);
  }
  ~TrackFile() { std::remove(path_.c_str()); }
  void write(const std::string& content) const
  {
    // Binary mode and the explicit length of a std::string let bytes such as NUL reach the file
    // unchanged. The stream flushes and closes when it leaves scope, so the content is in the file
    // when write() returns.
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
    // Counts the pairs read before any fault; they are expected to stay in the points too, so
    // after most faults the output is not empty.
    std::size_t pairs;
    // Judged on the pairs that were kept, even after a fault: one pair gives true, no pair gives
    // false.
    bool zero_length;
    const char* told;  // a piece of trackRefusal; "" when the track is usable
  };
  // The byte-order mark is a literal of its own because "\xBF" directly followed by "1" would be
  // read as one longer hex escape. The binary row passes its length, 4 + 3 = 7 bytes, since a
  // plain C string would end at the NUL.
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
    // An empty piece needs its own branch: find("") succeeds at position 0 in every string, so the
    // search below would accept a refusal of a usable track.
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
  // Opening a folder for reading succeeds on Linux and only the read fails, hence ReadError rather
  // than CannotOpen. The texts are the system's messages for ENOENT and EISDIR.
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
    // Position 0 means the message must begin with these words, the same words the test above
    // forbids for files that were read.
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
    bool refused;  // no length, or shorter than a centimetre
  };
  std::string same;
  for (int i = 0; i < 100; ++i)
    same += "3 -4\n";
  // zero_length is exact while the refusal has a threshold. A last point 0.000001 away from the
  // rest gives a length above zero that is still refused; one 0.1 away is accepted.
  const Case cases[] = {{same, true, true},
                        {same + "3 -4.000001\n", false, true},
                        {same + "3 -3.9\n", false, false},
                        {"0 0\n0 0\n", true, true},
                        {"0 0\n1 0\n", false, false}};
  for (const Case& c : cases)
  {
    const TrackFile file(c.content);
    std::vector<geometry_msgs::Point> points;
    const TrackLoadReport r = loadTrackPoints(file.path(), "%lf %lf", 1.0, &points);
    EXPECT_EQ(TrackFault::None, r.fault);
    EXPECT_EQ(c.zero_length, r.zero_length) << c.content.substr(0, 20);
    EXPECT_EQ(c.refused, !trackRefusal(file.path(), r).empty());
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
    // The lambda holds references to file, content, stop and rest_ms, so the thread must be joined
    // before any of them leaves scope.
    std::thread writer(
        [&]
        {
          while (!stop)
          {
            // Mode "w" empties the file at once. A load at this moment can see no bytes at all,
            // which on its own would read as a file without a fault and without pairs.
            std::FILE* f = std::fopen(file.path().c_str(), "w");
            // The 3000 pairs take 28335 bytes, so a rewrite is seven pieces, and with the sleep
            // after each the file stays partial for at least 2.1 ms.
            for (std::size_t at = 0; f != nullptr && at < content.size(); at += 4096)
            {
              std::fwrite(content.data() + at, 1, std::min<std::size_t>(4096, content.size() - at), f);
              // Hands each piece to the kernel, where another reader of the file can see it;
              // otherwise it could wait in the stdio buffer until fclose.
              std::fflush(f);
              std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            if (f != nullptr)
              std::fclose(f);
            std::this_thread::sleep_for(std::chrono::milliseconds(rest_ms));
          }
        });
    // Passed only to the loads that race the writer; the load after the join runs with the default
    // settings.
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
      // Unlike a NotANumber fault, which keeps the pairs before it, a file that changed must leave
      // no points behind.
      if (r.fault == TrackFault::ChangedWhileRead)
      {
        EXPECT_TRUE(points.empty());
        EXPECT_NE(std::string::npos, trackRefusal(file.path(), r).find("kept changing while it was read"));
        ++refused;
        continue;
      }
      // These checks are EXPECT, not ASSERT: an early return would destroy a thread that is still
      // joinable, and that ends the whole program.
      EXPECT_EQ(TrackFault::None, r.fault);
      // The count is what proves the track whole. A file cut short can still parse without a
      // fault, for example when "12 24" ends as "12 2".
      EXPECT_EQ(3000u, points.size()) << "load " << load << " gave part of the track";
      ++whole;
    }
    // The writer looks at the flag only between rewrites, so it finishes the one it is in, and the
    // join leaves a complete file for the load below.
    stop = true;
    writer.join();
    // The split between whole and refused depends on timing, so it is printed and not checked.
    std::printf("rests of %d ms: %d loads whole, %d refused\n", rest_ms, whole, refused);

    // Once the writer has stopped, the file loads whole.
    std::vector<geometry_msgs::Point> points;
    EXPECT_EQ(TrackFault::None, loadTrackPoints(file.path(), "%lf %lf", 1.0, &points).fault);
    EXPECT_EQ(3000u, points.size());
  }
}

TEST(TrackLoad, OnlyARegularFileIsATrackFile)
{
  char folder[] = "/tmp/track_load_fifo_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string fifo = std::string(folder) + "/track.txt";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  struct Case
  {
    std::string path;
    const char* kind;
  };
  // A FIFO without a writer held open() for ever; a device may never end.
  const Case cases[] = {{fifo, "a FIFO"}, {"/dev/null", "a character device"}, {"/dev/zero", "a character device"}};
  for (const Case& c : cases)
  {
    std::vector<geometry_msgs::Point> points;
    const auto began = std::chrono::steady_clock::now();
    const TrackLoadReport r = loadTrackPoints(c.path, "%lf %lf", 1.0, &points);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2)) << c.path;
    EXPECT_EQ(TrackFault::NotATrackFile, r.fault) << c.path;
    EXPECT_TRUE(fileNotRead(r.fault));
    EXPECT_TRUE(points.empty());
    // The whole text is compared: the refusal is the message of notATrackFileMessage with "Track
    // file " in front.
    EXPECT_EQ("Track file " + c.path + " is " + c.kind + ", not a track file", trackRefusal(c.path, r));
    EXPECT_EQ(c.path + " is " + c.kind + ", not a track file", notATrackFileMessage(c.path));
  }
  // A folder gets no message from this check; loading one is reported as a ReadError instead.
  EXPECT_EQ("", notATrackFileMessage(folder));
  // The FIFO has to go first, as rmdir removes only an empty folder.
  std::remove(fifo.c_str());
  rmdir(folder);
}

TEST(TrackLoad, RepeatedPointsAreDroppedAndCounted)
{
  struct Case
  {
    const char* what;
    const char* content;
    // Includes the closing point of a closed track.
    std::size_t kept;
    std::size_t dropped;
    bool closed;
  };
  // Closing takes at least four kept points. In the row whose marker repeats, five points are
  // read, the fifth equals the fourth and is dropped, and the remaining four end where they began,
  // so the track is closed with one repeat.
  const Case cases[] = {
      {"no repeats", "0 0\n1 0\n2 0\n", 3, 0, false},
      {"a car that stood still", "0 0\n1 0\n1 0\n1 0\n2 0\n", 3, 2, false},
      {"a repeated first point", "0 0\n0 0\n1 0\n2 1\n", 3, 1, false},
      {"a repeated last point", "0 0\n1 0\n2 1\n2 1\n", 3, 1, false},
      // The last point repeating the first is the loop's marker, not a repeat.
      {"a closed track", "0 0\n1 0\n1 1\n0 0\n", 4, 0, true},
      {"a closed track with a repeat", "0 0\n1 0\n1 0\n1 1\n0 0\n", 4, 1, true},
      {"a closed track whose marker repeats", "0 0\n1 0\n1 1\n0 0\n0 0\n", 4, 1, true},
      {"too few points to close", "0 0\n1 0\n0 0\n", 3, 0, false},
      {"a point repeated apart from its neighbour", "0 0\n1 0\n0 0\n1 0\n", 4, 0, false},
  };
  for (const Case& c : cases)
  {
    TrackFile file(c.content);
    std::vector<geometry_msgs::Point> points;
    const TrackLoadReport r = loadTrackPoints(file.path(), "%lf %lf", 1.0, &points);
    EXPECT_EQ(TrackFault::None, r.fault) << c.what;
    EXPECT_EQ(c.kept, points.size()) << c.what;
    EXPECT_EQ(c.dropped, r.duplicates_dropped) << c.what;
    EXPECT_EQ(c.closed, r.closed) << c.what;
    // Only neighbours in the list are compared, so the equal first and last points of a closed
    // track pass.
    for (std::size_t i = 1; i < points.size(); ++i)
      EXPECT_FALSE(points[i].x == points[i - 1].x && points[i].y == points[i - 1].y) << c.what << " " << i;
    EXPECT_EQ("", trackRefusal(file.path(), r)) << c.what;
    const std::string warning = trackWarning(file.path(), r);
    // The ": " before the number keeps a count of 1 from matching inside 11, and stopping at
    // "point" fits both singular and plural.
    if (c.dropped == 0)
      EXPECT_EQ("", warning) << c.what;
    else
      EXPECT_NE(std::string::npos, warning.find(": " + std::to_string(c.dropped) + " repeated point")) << warning;
  }
}

TEST(TrackLoad, ATrackShorterThanOneCentimetreIsRefusedWithItsLength)
{
  struct Case
  {
    const char* what;
    std::string content;
    double scale;
    const char* told;  // "" when the track is long enough
  };
  std::string tiny_loop;
  // Seventeen points, with i % 16 bringing the last back to angle 0. Its text then equals the
  // first exactly, which sin(2 pi) in floating point would not give.
  for (int i = 0; i <= 16; ++i)
  {
    const double phi = 2.0 * M_PI * (i % 16) / 16.0;
    char line[96];
    // 17 significant digits let a double survive the trip through text unchanged.
    std::snprintf(line, sizeof line, "%.17g %.17g\n", 1e-5 * std::cos(phi), 1e-5 * std::sin(phi));
    tiny_loop += line;
  }
  // Lengths are taken after scaling. The loop is a 16-sided polygon, 32 * 1e-5 * sin(pi/16) =
  // 6.24e-5 m, a little under the circle's 6.28e-5; the scaled track is 200 * 1e-300 = 2e-298 m.
  // Exactly 0.01 m is still accepted.
  const Case cases[] = {
      {"two points 1e-9 m apart", "0 0\n1e-9 0\n", 1.0, "is a track of only 1e-09 m"},
      {"two points 1 mm apart", "0 0\n0.001 0\n", 1.0, "is a track of only 0.001 m"},
      {"a loop of 1e-5 m radius", tiny_loop, 1.0, "is a track of only 6.2"},
      {"a track scaled to nothing", "0 0\n100 0\n100 100\n", 1e-300, "is a track of only 2e-298 m"},
      {"one centimetre", "0 0\n0.01 0\n", 1.0, ""},
      {"a metre at a scale of 1e-2", "0 0\n1 0\n", 1e-2, ""},
  };
  for (const Case& c : cases)
  {
    TrackFile file(c.content);
    std::vector<geometry_msgs::Point> points;
    const TrackLoadReport r = loadTrackPoints(file.path(), "%lf %lf", c.scale, &points);
    // A short track was read without a fault; the refusal comes from too_short alone.
    EXPECT_EQ(TrackFault::None, r.fault) << c.what;
    const std::string told = trackRefusal(file.path(), r);
    if (std::string(c.told).empty())
    {
      EXPECT_FALSE(r.too_short) << c.what;
      EXPECT_EQ("", told) << c.what;
      continue;
    }
    EXPECT_TRUE(r.too_short) << c.what;
    EXPECT_NE(std::string::npos, told.find(c.told)) << told;
    EXPECT_NE(std::string::npos, told.find("at least 0.01 m")) << told;
  }
}

TEST(TrackLoad, TheRefusalNamesAHeaderLineOrAComma)
{
  struct Case
  {
    const char* what;
    const char* content;
    const char* format;
    const char* told;
  };
  // Every row ends in the same fault, so only the text tells them apart. Lines count from 1, and
  // words on a later line are quoted without being called a header.
  const Case cases[] = {
      {"a header line", "x y\n0 0\n1 1\n", "%lf %lf", "line 1 is a header line, \"x y\""},
      {"a header of the other format", "x,y\n0,0\n1,1\n", "%lf,%lf", "line 1 is a header line, \"x,y\""},
      {"x,y for the white-space reader", "0 0\n1,1\n", "%lf %lf", "line 2, \"1,1\", has a comma"},
      {"text in the middle", "0 0\n1 1\nend\n", "%lf %lf", "line 3 reads \"end\""},
  };
  for (const Case& c : cases)
  {
    TrackFile file(c.content);
    std::vector<geometry_msgs::Point> points;
    const TrackLoadReport r = loadTrackPoints(file.path(), c.format, 1.0, &points);
    EXPECT_EQ(TrackFault::NotANumber, r.fault) << c.what;
    const std::string told = trackRefusal(file.path(), r);
    EXPECT_NE(std::string::npos, told.find(c.told)) << c.what << ": " << told;
  }
}
}  // namespace PathPlanner
