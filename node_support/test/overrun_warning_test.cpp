// When a loop warns of an overrun, and what the line says.
#include <node_support/overrun_warning.h>

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using node_support::OverrunWarning;

struct Tick
{
  double cycle_s;
  double now_s;
  std::string line;  // "" for none
};

// One loop at 50 Hz (20 ms), ticks in order.
TEST(OverrunWarning, WarnsAtMostOnceASecondWithTheOverrunsSize)
{
  const std::vector<Tick> ticks = {
      {0.019, 10.00, ""},  // within the period
      {0.020, 10.02, ""},  // exactly the period is no overrun
      {0.032, 10.05,
       "Control tick took 32.0 ms, 12.0 ms longer than its 20.0 ms period; the loop runs below 50.0 Hz "
       "(1 overrun since the last warning)."},
      {0.025, 10.50, ""},  // counted, not said: the last warning is 0.45 s old
      {0.030, 10.90, ""},
      {0.015, 11.00, ""},
      {0.041, 11.05,
       "Control tick took 41.0 ms, 21.0 ms longer than its 20.0 ms period; the loop runs below 50.0 Hz "
       "(3 overruns since the last warning)."},
      {0.021, 13.00,
       "Control tick took 21.0 ms, 1.0 ms longer than its 20.0 ms period; the loop runs below 50.0 Hz "
       "(1 overrun since the last warning)."},
  };
  OverrunWarning warning(0.020);
  for (std::size_t i = 0; i < ticks.size(); ++i)
    EXPECT_EQ(warning.observe(ticks[i].cycle_s, ticks[i].now_s), ticks[i].line) << "tick " << i;
}

TEST(OverrunWarning, ANonFiniteCycleTimeIsNoOverrun)
{
  OverrunWarning warning(0.020);
  EXPECT_EQ(warning.observe(std::numeric_limits<double>::quiet_NaN(), 1.0), "");
  EXPECT_NE(warning.observe(0.030, 1.0), "");
}
}  // namespace
