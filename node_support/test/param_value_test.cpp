// The conversion rules of the typed parameter reads, on XmlRpc values as the
// parameter server hands them out (`_p:=abc` is a string, `_p:=true` a bool,
// `_p:=123` an integer, `_p:=1e300` a number).
#include <node_support/param_value.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using node_support::convertParam;
using node_support::DoubleRange;
using node_support::IntRange;
using node_support::StringCheck;
using XmlRpc::XmlRpcValue;

XmlRpcValue text(const char* s)
{
  return XmlRpcValue(std::string(s));
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Integers widen to double (2 gives 2.0), while strings, bools and non-finite numbers are refused
// even under any().
TEST(ConvertParam, DoubleTakesNumbersAndIntegersWithinRangeOnly)
{
  struct Case
  {
    XmlRpcValue value;
    DoubleRange range;
    bool accepted;
    double expected;     // when accepted
    const char* reason;  // a piece of the refusal
  };
  // positive() refuses in two ways: 0.0 by the "must not be 0" rule, -1e-9 by the range starting
  // at 0. The last two rows show that bounds are inclusive, and that 1000001 is printed in full,
  // so it can be told from the limit 1000000 it exceeds.
  const Case cases[] = {
      {XmlRpcValue(0.5), DoubleRange::any(), true, 0.5, ""},
      {XmlRpcValue(2), DoubleRange::any(), true, 2.0, ""},
      {XmlRpcValue(1e300), DoubleRange::any(), true, 1e300, ""},
      {text("abc"), DoubleRange::any(), false, 0, "must be a number, got the string \"abc\""},
      {XmlRpcValue(true), DoubleRange::any(), false, 0, "got the bool true"},
      {XmlRpcValue(kNan), DoubleRange::any(), false, 0, "finite number, got nan"},
      {XmlRpcValue(-kInf), DoubleRange::any(), false, 0, "finite number, got -inf"},
      {XmlRpcValue(0.0), DoubleRange::nonZero(), false, 0, "must not be 0"},
      {XmlRpcValue(-0.5), DoubleRange::nonZero(), true, -0.5, ""},
      {XmlRpcValue(0.0), DoubleRange::positive(), false, 0, "must not be 0"},
      {XmlRpcValue(-1e-9), DoubleRange::positive(), false, 0, "within [0, "},
      {XmlRpcValue(1000001.0), DoubleRange::between(-1e6, 1e6), false, 0, "within [-1000000, 1000000], got 1000001"},
      {XmlRpcValue(1e6), DoubleRange::between(-1e6, 1e6), true, 1e6, ""},
  };
  for (const Case& c : cases)
  {
    // No accepted row expects -7, so finding it afterwards proves that a refusal wrote nothing.
    double out = -7.0;
    const std::string why = convertParam(c.value, c.range, &out);
    const std::string shown = node_support::describeValue(c.value);
    EXPECT_EQ(why.empty(), c.accepted) << shown << ": " << why;
    if (c.accepted)
      EXPECT_EQ(out, c.expected) << shown;
    else
    {
      EXPECT_EQ(out, -7.0) << shown << ": a refused value must leave the default";
      EXPECT_NE(why.find(c.reason), std::string::npos) << shown << ": " << why;
    }
  }
}

// A double passes as an int only when it has no fraction and fits: 4.0 gives 4, while 1.5 and 1e10
// are refused. The string "3" is not parsed, and 10 passes between(1, 10) because the upper bound
// is included.
TEST(ConvertParam, IntTakesWholeNumbersWithinRangeOnly)
{
  struct Case
  {
    XmlRpcValue value;
    IntRange range;
    bool accepted;
    // Compared for accepted rows only; a refused row carries a filler 0 and is checked against the
    // starting -7 instead.
    int expected;
  };
  const Case cases[] = {
      {XmlRpcValue(3), IntRange::any(), true, 3},
      {XmlRpcValue(4.0), IntRange::any(), true, 4},
      {XmlRpcValue(1.5), IntRange::any(), false, 0},
      {XmlRpcValue(kNan), IntRange::any(), false, 0},
      {XmlRpcValue(1e10), IntRange::any(), false, 0},
      {text("3"), IntRange::any(), false, 0},
      {XmlRpcValue(false), IntRange::any(), false, 0},
      {XmlRpcValue(-1), IntRange::atLeast(0), false, 0},
      {XmlRpcValue(10), IntRange::between(1, 10), true, 10},
  };
  for (const Case& c : cases)
  {
    int out = -7;
    const std::string why = convertParam(c.value, c.range, &out);
    EXPECT_EQ(why.empty(), c.accepted) << node_support::describeValue(c.value) << ": " << why;
    EXPECT_EQ(out, c.accepted ? c.expected : -7) << node_support::describeValue(c.value);
  }
}

// Neither type converts from another: a bool is not taken from a number or a word, nor a string
// from a number or a bool.
TEST(ConvertParam, BoolAndStringTakeTheirOwnTypeOnly)
{
  bool flag = false;
  EXPECT_EQ(convertParam(XmlRpcValue(true), &flag), "");
  EXPECT_TRUE(flag);
  for (const XmlRpcValue& v : {XmlRpcValue(1), XmlRpcValue(0.0), text("true")})
  {
    // Starts false, so a conversion by truth value would show for 1 and "true"; for 0.0 the
    // outcome would be false either way, and only the message proves the refusal.
    bool out = false;
    EXPECT_NE(convertParam(v, &out).find("must be true or false"), std::string::npos);
    EXPECT_FALSE(out);
  }

  struct Case
  {
    XmlRpcValue value;
    StringCheck check;
    const char* reason;  // "" when accepted
  };
  // The empty string passes under Any and fails only under NonEmpty. The integer row also pins the
  // hint to quote the value, since unquoted digits arrive as an integer.
  const Case cases[] = {
      {text("/tmp/track.txt"), StringCheck::NonEmpty, ""},
      {text(""), StringCheck::Any, ""},
      {text(""), StringCheck::NonEmpty, "must not be empty"},
      {XmlRpcValue(123), StringCheck::Any, "must be a string, got the integer 123 (quote it"},
      {XmlRpcValue(true), StringCheck::Any, "must be a string, got the bool true"},
      {XmlRpcValue(2.5), StringCheck::Any, "got the number 2.5"},
  };
  for (const Case& c : cases)
  {
    std::string out = "default";
    const std::string why = convertParam(c.value, c.check, &out);
    const std::string shown = node_support::describeValue(c.value);
    // An empty reason marks an accepted row. It needs its own branch because searching for an
    // empty string succeeds in any text, so the find below would prove nothing.
    if (std::string(c.reason).empty())
    {
      EXPECT_EQ(why, "") << shown;
      EXPECT_EQ(out, static_cast<std::string>(XmlRpcValue(c.value))) << shown;
    }
    else
    {
      EXPECT_NE(why.find(c.reason), std::string::npos) << shown << ": " << why;
      EXPECT_EQ(out, "default") << shown;
    }
  }
}

TEST(ExactNumber, PrintsTheShortestTextThatReadsBackExactly)
{
  const struct
  {
    double v;
    const char* text;
  } cases[] = {{1000001.0, "1000001"}, {0.0025, "0.0025"}, {1e300, "1e+300"}, {0.1, "0.1"},
               {-2.5, "-2.5"},         {kNan, "nan"},      {kInf, "inf"},     {1.0 / 3.0, "0.3333333333333333"}};
  for (const auto& c : cases)
    EXPECT_EQ(node_support::exactNumber(c.v), c.text);
}
}  // namespace
