/*
 * Checks the calculations of one control tick one at a time, without a running node. They go from
 * the speed feedback and the motion estimated from two poses, through the guards on the steering
 * answer and the heading error, to the path drawn and the log line. Most tests walk a table of
 * inputs and expected results. The tests share only two constants, so they can run in any order;
 * within the steering test the range guard's result feeds the jump guard.
 */
#include "vehicle_cycle.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace VehicleCycle;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(SpeedFeedback, OutsideZeroToFiveOrNotANumberIsReplacedByTheTarget)
{
  struct Case
  {
    double value;
    double want;
    bool abnormal;
  } cases[] = {{5.0, 5.0, false}, {0.0, 0.0, false}, {0.3, 0.3, false}, {5.5, 0.6, true},
               {-0.1, 0.6, true}, {kNaN, 0.6, true}, {kInf, 0.6, true}, {-kInf, 0.6, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.value);
    // Starts as the opposite of what is expected, so the function must write the flag in both
    // outcomes to pass.
    bool abnormal = !c.abnormal;
    EXPECT_EQ(acceptSpeedFeedback(c.value, 0.6, &abnormal), c.want);
    EXPECT_EQ(abnormal, c.abnormal);
  }
}

TEST(MotionEstimate, FromThePoseChangeOfOneTick)
{
  struct Case
  {
    const char* what;
    double x, y, yaw, last_x, last_y, last_yaw, dt, speed;
    double v_x, v_y, r;
  } cases[] = {
      {"standing, feedback 0.3", 1.0, 2.0, 0.4, 1.0, 2.0, 0.4, 0.02, 0.3, 0.3, 0.0, 0.0},
      {"standing, no feedback", 1.0, 2.0, 0.4, 1.0, 2.0, 0.4, 0.02, 0.0, 0.0, 0.0, 0.0},
      {"0.012 m ahead, feedback 0.5", 0.012, 0.0, 0.0, 0.0, 0.0, 0.0, 0.02, 0.5, 0.52, 0.0, 0.0},
      {"0.1 m in a tick, no feedback: 5 m/s limited", 0.1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.02, 0.0, 2.0, 0.0, 0.0},
      {"heading 3.1 to -3.1: 4.16 rad/s limited", -0.012, 0.0, -3.1, 0.0, 0.0, 3.1, 0.02, 0.6, 0.6,
       0.6 * std::tan(3.1 - M_PI), 1.0},
      {"sideways move: slip limited to pi/3, v_y to 0.5", 0.0, 0.012, 0.0, 0.0, 0.0, 0.0, 0.02, 0.5, 0.52, 0.5, 0.0},
      {"tick too short: feedback only", 0.05, 0.0, 0.1, 0.0, 0.0, 0.0, 5e-5, 0.4, 0.4, 0.0, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A move of 0.012 m in 0.02 s is 0.6 m/s; with feedback 0.5 the expected 0.52 is 0.8 * 0.5 +
    // 0.2 * 0.6. A car that stands keeps the feedback unchanged. In the sideways case tan(pi/3) *
    // 0.52 is 0.90, so the limit of 0.5 on v_y applies as well.
    const MotionEstimate e = estimateMotion(c.x, c.y, c.yaw, c.last_x, c.last_y, c.last_yaw, c.dt, c.speed);
    EXPECT_NEAR(e.v_x, c.v_x, 1e-12);
    EXPECT_NEAR(e.v_y, c.v_y, 1e-12);
    EXPECT_NEAR(e.r, c.r, 1e-12);
  }
}

TEST(MotionEstimate, SmallTurnAndSlipKeepTheirValues)
{
  // 0.012 m along heading 0.3 while the heading rose by 0.004 rad, slip 0.1 rad.
  const double beta = 0.1, yaw = 0.3;
  // The move points along 0.4, heading plus slip. It gives 0.012 / 0.02 = 0.6 m/s and 0.004 / 0.02
  // = 0.2 rad/s, and v_y is about 0.06, so no limit is reached and the plain formulas show.
  const MotionEstimate e =
      estimateMotion(0.012 * std::cos(yaw + beta), 0.012 * std::sin(yaw + beta), yaw, 0.0, 0.0, yaw - 0.004, 0.02, 0.0);
  EXPECT_NEAR(e.v_x, 0.6, 1e-12);
  EXPECT_NEAR(e.r, 0.2, 1e-12);
  EXPECT_NEAR(e.v_y, 0.6 * std::tan(beta), 1e-12);
}

TEST(SteerGuards, RangeThenJump)
{
  struct Case
  {
    double answer;
    double after_range;
    bool corrected;
    double sent;
    double rejects;
  } cases[] = {
      {0.5, 0.5, false, 0.5, 0},
      {-1.0, -1.0, false, -1.0, 0},
      {1.2, 1.2, false, 0.1, 1},  // within pi/2 but beyond pi/3
      {2.0, M_PI / 2, true, 0.1, 1},
      {-2.0, -M_PI / 2, true, 0.1, 1},
      {kInf, M_PI / 2, true, 0.1, 1},
      {kNaN, 0.1, true, 0.1, 0},  // NaN: the previous command, which passes the jump guard
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.answer);
    bool corrected = !c.corrected;
    // The previous command is 0.1 throughout. The jump guard goes by the size of the answer, not
    // by its distance from 0.1: -1.0 lies 1.1 away and still passes, while 1.2 is beyond pi/3
    // (1.047) and falls back to 0.1.
    const double ranged = rangeGuard(c.answer, 0.1, &corrected);
    EXPECT_EQ(ranged, c.after_range);
    EXPECT_EQ(corrected, c.corrected);
    double rejects = 0.0;
    EXPECT_EQ(jumpGuard(ranged, 0.1, &rejects), c.sent);
    EXPECT_EQ(rejects, c.rejects);
  }
}

TEST(HeadingError, IntoMinusPiToPiForHeadingsOfAnyRange)
{
  // The raw difference 6.2 becomes -0.083, the short way across the seam at pi.
  EXPECT_NEAR(headingError(3.1, -3.1), 6.2 - 2 * M_PI, 1e-12);
  EXPECT_NEAR(headingError(-3.1, 3.1), 2 * M_PI - 6.2, 1e-12);
  EXPECT_NEAR(headingError(0.3, 0.1), 0.2, 1e-15);
  // A heading that has counted two turns more than the path's.
  EXPECT_NEAR(headingError(3.0 + 4 * M_PI, 3.0), 0.0, 1e-12);
  EXPECT_NEAR(headingError(-3.0 - 6 * M_PI, 3.0), 2 * M_PI - 6.0, 1e-12);
}

TEST(PredictedPath, StartsAtTheCarAndStepsAlongReferencePlusHeadingError)
{
  // One reference pose fewer than the ten predicted states, so the last drawn pose has no
  // reference of its own.
  std::vector<PathPlanner::PoseStamped> reference(9);
  for (size_t j = 0; j < reference.size(); ++j)
    reference[j] = {double(j), 0.0, j < 4 ? 0.0 : M_PI / 2, 3.0, 0.1 * j};
  reference[8].yaw = 3.0;
  std::vector<NMPC::State> predicted(10, NMPC::State{0, 0, 0, 0, 0, 0});
  predicted[9].e_psi = 0.5;  // 3.0 + 0.5 runs past pi and is wrapped
  std::vector<DrawnPose> drawn;
  // Each step is 0.1 s at 0.6 m/s, so 0.06 m. Four steps along x reach 1.24, then the fifth
  // follows reference pose 4 and goes up in y to 2.06.
  predictedPath(1.0, 2.0, 0.25, reference, predicted, 0.1, 0.6, &drawn);
  ASSERT_EQ(drawn.size(), 10u);
  EXPECT_EQ(drawn[0].x, 1.0);
  EXPECT_EQ(drawn[0].y, 2.0);
  EXPECT_EQ(drawn[0].yaw, 0.25);
  EXPECT_NEAR(drawn[4].x, 1.0 + 4 * 0.06, 1e-12);  // directions of reference poses 0..3
  EXPECT_NEAR(drawn[4].y, 2.0, 1e-12);
  EXPECT_NEAR(drawn[4].yaw, M_PI / 2, 1e-12);
  EXPECT_NEAR(drawn[5].y, 2.06, 1e-12);
  EXPECT_NEAR(drawn[9].yaw, 3.5 - 2 * M_PI, 1e-12) << "last pose takes the last reference heading";
}

TEST(LogLine, EighteenCommaPrecededNumbersInTheDefaultFormat)
{
  // The values differ from column to column, so two swapped fields change the line. The last three
  // show the switch to exponents, below 1e-4 and from 1e6 on.
  LogRecord rec{0.123456789, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10.5, 11, 12, 13, 14, 1e-7, 2.5e-5, 123456789};
  std::string line;
  formatLogLine(rec, &line);
  EXPECT_EQ(line, ",0.123457,-1,2,3,4,5,6,7,8,9,10.5,11,12,13,14,1e-07,2.5e-05,1.23457e+08");
}
}  // namespace
