// The entry point: anchor choice, the printed ranking, the second
// calculation and the height rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "room.h"
#include "trilateration/trilateration.h"

namespace
{
const vec3d kUnset{-99, -99, -99};

// The test room (corners at 3 m, wall middles at 2.7 m). Ranges (mm) from a
// tag at (6.2, 7.1, 1.2): 9596 8252 5108 7077 7355 4593 3479 6716.
const vec3d (&kRoom)[8] = room::kAnchors;

// Six anchors heard (A0 and A4 not) and the ranking GetLocation prints.
const int kSixHeard[8] = {0, 8252, 5108, 7077, -1, 4593, 3479, 6716};
const char kSixRanking[] =
    "No1 DIS=3479,ID=A6\n"
    "No2 DIS=4593,ID=A5\n"
    "No3 DIS=5108,ID=A2\n"
    "No4 DIS=6716,ID=A7\n"
    "No5 DIS=7077,ID=A3\n"
    "No6 DIS=8252,ID=A1\n"
    "use1=A6,use2=A5,use3=A2,use4=A7\n";

struct Call
{
  int result;
  vec3d best;
  std::string printed;
};

Call get_location(const vec3d* anchors, const int* ranges, vec3d start = kUnset)
{
  Call call{0, start, ""};
  testing::internal::CaptureStdout();
  call.result = GetLocation(&call.best, anchors, ranges);
  call.printed = testing::internal::GetCapturedStdout();
  return call;
}

struct Robust
{
  int result;
  vec3d cand1, cand2, best;
};

// robust_3dlocate on anchors a..d of kRoom-like tables, ranges in mm.
Robust robust(const vec3d* anchors, const int* ranges, int a, int b, int c, int d)
{
  Robust r{0, kUnset, kUnset, kUnset};
  int retries = 0, pass_no = 0;
  double fit_error = 0, gdop = 0;
  r.result = robust_3dlocate(&r.cand1, &r.cand2, &r.best, &retries, &fit_error, &gdop, anchors[a], ranges[a] / 1000.0,
                             anchors[b], ranges[b] / 1000.0, anchors[c], ranges[c] / 1000.0, anchors[d],
                             ranges[d] / 1000.0, &pass_no);
  return r;
}

void expect_table(const anc_range (&expected)[9])
{
  for (int k = 0; k < 9; ++k)
  {
    SCOPED_TRACE(k);
    EXPECT_EQ(expected[k].id, valid_anc_num[k].id);
    EXPECT_EQ(expected[k].dist, valid_anc_num[k].dist);
  }
}

void expect_same(const vec3d& expected, const vec3d& actual)
{
  EXPECT_EQ(expected.x, actual.x);
  EXPECT_EQ(expected.y, actual.y);
  EXPECT_EQ(expected.z, actual.z);
}

// A four-sphere answer: x and y of the refined point, the lower candidate's height.
void expect_refined_xy_lower_height(const Robust& r, const vec3d& best)
{
  EXPECT_EQ(r.best.x, best.x);
  EXPECT_EQ(r.best.y, best.y);
  EXPECT_EQ(std::fmin(r.cand1.z, r.cand2.z), best.z);
}

void expect_near_tag(const vec3d& best)
{
  EXPECT_NEAR(6.2, best.x, 0.01);
  EXPECT_NEAR(7.1, best.y, 0.01);
  EXPECT_NEAR(1.2, best.z, 0.01);
}
}  // namespace

TEST(GetLocation, FewerThanThreeRangesFailSilently)
{
  const int ranges[8] = {0, 0, 5000, 0, 0, 0, 7000, 0};
  const Call call = get_location(kRoom, ranges);
  EXPECT_EQ(-1, call.result);
  EXPECT_EQ("", call.printed);
  expect_same(kUnset, call.best);
  expect_table({{2, 5000}, {6, 7000}});

  const int none[8] = {-1, 0, -7, 0, 0, 0, 0, 0};
  EXPECT_EQ(-1, get_location(kRoom, none).result);
  expect_table({});
}

TEST(GetLocation, NullArgumentsFail)
{
  const int ranges[8] = {5831, 8602, 7348, 0, 0, 0, 0, 0};
  vec3d best = kUnset;
  EXPECT_EQ(-1, GetLocation(nullptr, kRoom, ranges));
  EXPECT_EQ(-1, GetLocation(&best, nullptr, ranges));
  EXPECT_EQ(-1, GetLocation(&best, kRoom, nullptr));
  expect_same(kUnset, best);
}

TEST(GetLocation, ThreeAnchorsGiveTheCandidateBelowThem)
{
  // Anchors 1, 4 and 6 at (0,0,3), (10,0,3), (0,10,3); the tag near (3,4,0).
  // The unheard anchors' positions are never read (NaN here).
  const double nan = std::numeric_limits<double>::quiet_NaN();
  vec3d anchors[8];
  for (vec3d& a : anchors)
    a = {nan, nan, nan};
  anchors[1] = {0, 0, 3};
  anchors[4] = {10, 0, 3};
  anchors[6] = {0, 10, 3};
  const int ranges[8] = {0, 5831, -1, 0, 8602, 0, 7348, 0};
  const Call call = get_location(anchors, ranges);
  ASSERT_EQ(3, call.result);
  EXPECT_EQ("", call.printed);
  EXPECT_NEAR(3.000, call.best.x, 5e-4);
  EXPECT_NEAR(4.000, call.best.y, 5e-4);
  EXPECT_NEAR(0.001, call.best.z, 5e-4);  // not the mirror image at z ~ 6
  expect_table({{1, 5831}, {4, 8602}, {6, 7348}});
}

TEST(GetLocation, FourSphereResultTakesTheLowerCandidateHeight)
{
  // The four corners lie in one plane: the refined point stays in it, the
  // height comes from the lower candidate.
  const int ranges[8] = {9596, 8252, 5108, 7077, 0, 0, 0, 0};
  const Robust r = robust(kRoom, ranges, 0, 1, 2, 3);
  ASSERT_EQ(4, r.result);
  EXPECT_NEAR(3, r.best.z, 1e-9);
  const Call call = get_location(kRoom, ranges);
  ASSERT_EQ(4, call.result);
  EXPECT_EQ("", call.printed);
  expect_refined_xy_lower_height(r, call.best);
  expect_near_tag(call.best);
}

TEST(GetLocation, FourAnchorsWithTheFourthOnTheFirstUseThreeSpheres)
{
  vec3d anchors[8] = {{0, 0, 3}, {10, 0, 3}, {0, 10, 3}, {0, 0, 3}};
  const int ranges[8] = {5831, 8602, 7348, 9000, 0, 0, 0, 0};
  const Call call = get_location(anchors, ranges);
  ASSERT_EQ(3, call.result);
  EXPECT_NEAR(3, call.best.x, 5e-4);
  EXPECT_NEAR(4, call.best.y, 5e-4);
  EXPECT_NEAR(0.001, call.best.z, 5e-4);
}

TEST(GetLocation, FiveOrMoreAnchorsPrintTheRankingAndUseTheNearest)
{
  const Robust r = robust(kRoom, kSixHeard, 6, 5, 2, 7);
  ASSERT_EQ(4, r.result);
  const Call call = get_location(kRoom, kSixHeard);
  ASSERT_EQ(4, call.result);
  EXPECT_EQ(kSixRanking, call.printed);
  expect_table({{0, 0}, {6, 3479}, {5, 4593}, {2, 5108}, {7, 6716}, {3, 7077}, {1, 8252}});
  expect_refined_xy_lower_height(r, call.best);
  expect_near_tag(call.best);
}

TEST(GetLocation, SecondCalculationUsesTheSecondToFifthNearest)
{
  // The nearest anchor (A6) and the second nearest (A5) at one position.
  vec3d anchors[8];
  for (int k = 0; k < 8; ++k)
    anchors[k] = kRoom[k];
  anchors[5] = anchors[6];
  ASSERT_EQ(-1, robust(anchors, kSixHeard, 6, 5, 2, 7).result);
  const Robust second = robust(anchors, kSixHeard, 5, 2, 7, 3);
  ASSERT_EQ(4, second.result);

  const Call call = get_location(anchors, kSixHeard);
  ASSERT_EQ(4, call.result);
  EXPECT_EQ(std::string(kSixRanking) +
                "Second calculation\n"
                "use1=A5,use2=A2,use3=A7,use4=A3\n",
            call.printed);
  expect_refined_xy_lower_height(second, call.best);
}

TEST(GetLocation, BothCalculationsFailingLeavesBestUntouched)
{
  vec3d anchors[8];
  for (vec3d& a : anchors)
    a = {1, 2, 3};
  const int ranges[8] = {1000, 2000, 3000, 4000, 5000, 0, 0, 0};
  const Call call = get_location(anchors, ranges);
  EXPECT_EQ(-1, call.result);
  expect_same(kUnset, call.best);
  EXPECT_EQ(
      "No1 DIS=1000,ID=A0\n"
      "No2 DIS=2000,ID=A1\n"
      "No3 DIS=3000,ID=A2\n"
      "No4 DIS=4000,ID=A3\n"
      "No5 DIS=5000,ID=A4\n"
      "use1=A0,use2=A1,use3=A2,use4=A3\n"
      "Second calculation\n"
      "use1=A1,use2=A2,use3=A3,use4=A4\n",
      call.printed);
}

TEST(GetLocation, NoPassKeptIsAFailureNotAStalePosition)
{
  // A NaN position for the fourth anchor: the solver refuses it in every
  // order, so robust_3dlocate keeps no pass and fails; GetLocation reports
  // the failure and leaves best.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  vec3d anchors[8] = {{0, 0, 3}, {10, 0, 3}, {10, 10, 3}, {nan, 0, 3}};
  const int ranges[8] = {9596, 8252, 5108, 7077, 0, 0, 0, 0};
  Robust r = robust(anchors, ranges, 0, 1, 2, 3);
  ASSERT_EQ(-1, r.result);
  expect_same(kUnset, r.best);
  expect_same(kUnset, r.cand1);

  const Call call = get_location(anchors, ranges, {7, 8, 9});
  EXPECT_EQ(-1, call.result);
  expect_same({7, 8, 9}, call.best);
}

TEST(Cmp, OrdersByAscendingRange)
{
  const anc_range near{3, 1200};
  const anc_range far{1, 4500};
  EXPECT_EQ(-3300, cmp(&near, &far));
  EXPECT_EQ(3300, cmp(&far, &near));
  EXPECT_EQ(0, cmp(&near, &near));
  // Extreme values do not overflow: the sign stays right.
  const anc_range low{0, std::numeric_limits<int32_t>::min()};
  const anc_range high{0, std::numeric_limits<int32_t>::max()};
  EXPECT_LT(cmp(&low, &high), 0);
  EXPECT_GT(cmp(&high, &low), 0);
}
