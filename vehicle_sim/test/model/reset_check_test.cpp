// The car simulator's check of a requested reset pose: "not finite" only for
// a value that is not finite, and every value printed exactly.
#include "vehicle_sim/reset_check.h"

#include <gtest/gtest.h>

#include <limits>

namespace vehicle_sim
{
namespace
{

TEST(ResetPoseProblem, NamesEachBadValueExactly)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct
  {
    double x, y, yaw;
    const char* problem;
  } cases[] = {
      {3.5, -2.25, 1.5, ""},
      {1e6, -1e6, 1e3, ""},
      {1000001, 0, 0, "x = 1000001 is beyond +-1000000 m"},
      {0, -1000000.5, 0, "y = -1000000.5 is beyond +-1000000 m"},
      {1e300, 0, 0, "x = 1e+300 is beyond +-1000000 m"},
      {0, 0, 1000.25, "yaw = 1000.25 is beyond +-1000 rad"},
      {nan, 0, 0, "x = nan is not finite"},
      {0, inf, 0, "y = inf is not finite"},
      {2e6, 0, -inf, "x = 2000000 is beyond +-1000000 m, yaw = -inf is not finite"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.problem, resetPoseProblem(c.x, c.y, c.yaw));
}

TEST(ExactText, ReadsBackAsTheSameNumber)
{
  const struct
  {
    double v;
    const char* text;
  } cases[] = {
      {1000001, "1000001"}, {0.1, "0.1"}, {0.0025, "0.0025"}, {-1.5e-7, "-1.5e-07"}, {123456789.125, "123456789.125"},
      {1e15, "1e+15"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.text, exactText(c.v));
}

}  // namespace
}  // namespace vehicle_sim
