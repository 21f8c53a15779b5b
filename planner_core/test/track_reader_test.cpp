/*
 * Checks how readTrackPairs turns a text stream into scaled points and which status it ends with.
 * Most tests go through readText, which puts the text in a temporary stream, rewinds it and
 * returns the result together with the points. That way a test can compare the status, the
 * reported count and the points actually stored. The folder test opens its stream itself, because
 * a read error cannot be produced from text.
 */
#include "planner_core/track_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace PathPlanner
{
namespace
{
struct Read
{
  TrackReadResult result;
  std::vector<geometry_msgs::Point> points;
};

Read readText(const std::string& text, const char* format, double scale = 1.0)
{
  Read r;
  std::FILE* f = std::tmpfile();
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function returns one.
  EXPECT_NE(nullptr, f);
  std::fputs(text.c_str(), f);
  // Goes back to the start; a stream open for both also needs a repositioning between writing and
  // reading.
  std::rewind(f);
  r.result = readTrackPairs(f, format, scale, &r.points);
  std::fclose(f);
  return r;
}
}  // namespace

TEST(TrackReader, PairsByOrderOfNumbersWithBlanksScaled)
{
  for (const char* text : {"1.5 2.5\n3 4\n", "1.5 2.5 3 4", "  1.5\t2.5\n\n3\n4\n\n", "1.5 2.5\r\n3 4\r\n"})
  {
    const Read r = readText(text, "%lf %lf", 2.0);
    EXPECT_EQ(TrackReadStatus::Complete, r.result.status) << text;
    ASSERT_EQ(2u, r.points.size()) << text;
    // Exact comparison is fine here: these values and their doubles have exact binary forms.
    EXPECT_EQ(3.0, r.points[0].x);
    EXPECT_EQ(5.0, r.points[0].y);
    EXPECT_EQ(6.0, r.points[1].x);
    EXPECT_EQ(8.0, r.points[1].y);
    EXPECT_EQ(0.0, r.points[1].z);
  }
}

TEST(TrackReader, CommaFormatAllowsBlanksBeforeEachNumberOnly)
{
  // The second pair breaks the line after its comma, a blank before a number. Scaled, 25105 *
  // 0.0025 = 62.7625.
  const Read good = readText("-432.000,25105.000\n369.000,\n21978.000", "%lf,%lf", 0.0025);
  EXPECT_EQ(TrackReadStatus::Complete, good.result.status);
  ASSERT_EQ(2u, good.points.size());
  EXPECT_DOUBLE_EQ(-1.08, good.points[0].x);
  EXPECT_DOUBLE_EQ(62.7625, good.points[0].y);
  EXPECT_DOUBLE_EQ(54.945, good.points[1].y);
}

// Content that is not a number ends the reading; what was read before stays.
TEST(TrackReader, BadContentEndsTheReadingAndKeepsTheEarlierPairs)
{
  struct Case
  {
    const char* text;
    const char* format;
    TrackReadStatus status;
    std::size_t kept;
  };
  // Input that ends inside a pair is IncompletePair, while a wrong character there is NotANumber.
  // "3 ,4" fails because of the blank before the comma, and 1e999 because it is too large for a
  // finite double.
  const Case cases[] = {
      {"", "%lf %lf", TrackReadStatus::Complete, 0},
      {" \n\t\n", "%lf %lf", TrackReadStatus::Complete, 0},
      {"1 2\nabc 4\n5 6\n", "%lf %lf", TrackReadStatus::NotANumber, 1},
      {"1 2\n3 x\n", "%lf %lf", TrackReadStatus::NotANumber, 1},
      {"1,2\n3,4\n", "%lf %lf", TrackReadStatus::NotANumber, 0},
      {"1 2\n3\n", "%lf %lf", TrackReadStatus::IncompletePair, 1},
      {"1 2\nnan 4\n", "%lf %lf", TrackReadStatus::NotANumber, 1},
      {"1 2\n3 inf\n", "%lf %lf", TrackReadStatus::NotANumber, 1},
      {"1 2\n1e999 4\n", "%lf %lf", TrackReadStatus::NotANumber, 1},
      {"1,2\n3 ,4\n", "%lf,%lf", TrackReadStatus::NotANumber, 1},
      {"1 2\n", "%lf,%lf", TrackReadStatus::NotANumber, 0},
      {"1,2\n3,", "%lf,%lf", TrackReadStatus::IncompletePair, 1},
      {"1,2\n3", "%lf,%lf", TrackReadStatus::IncompletePair, 1},
      {"1,2\n-,4", "%lf,%lf", TrackReadStatus::NotANumber, 1},
  };
  for (const Case& c : cases)
  {
    const Read r = readText(c.text, c.format);
    EXPECT_EQ(c.status, r.result.status) << c.text;
    EXPECT_EQ(c.kept, r.result.pairs) << c.text;
    EXPECT_EQ(c.kept, r.points.size()) << c.text;
  }
}

TEST(TrackReader, AScaleThatOverflowsEndsTheReading)
{
  // 1e300 is a valid number, but 1e300 * 1e10 exceeds the largest double, about 1.8e308. The first
  // pair, scaled to 1e10 and 2e10, stays.
  const Read r = readText("1 2\n1e300 1\n", "%lf %lf", 1e10);
  EXPECT_EQ(TrackReadStatus::ScaledOverflow, r.result.status);
  EXPECT_EQ(1u, r.points.size());
}
}  // namespace PathPlanner

namespace PathPlanner
{
TEST(TrackReader, AFolderOpensButCannotBeRead)
{
  std::FILE* f = std::fopen("/", "rt");
  ASSERT_NE(nullptr, f);
  std::vector<geometry_msgs::Point> points;
  const TrackReadResult r = readTrackPairs(f, "%lf %lf", 1.0, &points);
  std::fclose(f);
  // An empty file also yields no points but is Complete, so only the status tells the two apart.
  EXPECT_EQ(TrackReadStatus::ReadError, r.status);
  EXPECT_TRUE(points.empty());
}
}  // namespace PathPlanner
