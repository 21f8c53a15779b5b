#pragma once
// Conversion of one ROS parameter value (as the parameter server holds it)
// into the type a node expects, with the checks of that parameter. No ROS
// master is involved: the values are XmlRpc values, so the rules are tested
// on their own.
//
// Types on the command line: `_p:=1.5` and `_p:=2` are numbers, `_p:=true`
// a bool, `_p:=abc` a string; `_p:="'123'"` passes digits as a string.

#include <xmlrpcpp/XmlRpcValue.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace node_support
{
// Inclusive bounds of a double parameter; zero_allowed = false also refuses
// 0 (a scale, a step). A value must be finite whatever the bounds.
struct DoubleRange
{
  double lo = -std::numeric_limits<double>::max();
  double hi = std::numeric_limits<double>::max();
  bool zero_allowed = true;

  static DoubleRange any() { return DoubleRange{}; }
  static DoubleRange between(double lo, double hi) { return DoubleRange{lo, hi, true}; }
  static DoubleRange atLeast(double lo) { return DoubleRange{lo, std::numeric_limits<double>::max(), true}; }
  static DoubleRange positive() { return DoubleRange{0.0, std::numeric_limits<double>::max(), false}; }
  static DoubleRange nonZero()
  {
    return DoubleRange{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), false};
  }
};

// Inclusive bounds of an int parameter.
struct IntRange
{
  int lo = INT_MIN;
  int hi = INT_MAX;

  static IntRange any() { return IntRange{}; }
  static IntRange between(int lo, int hi) { return IntRange{lo, hi}; }
  static IntRange atLeast(int lo) { return IntRange{lo, INT_MAX}; }
};

enum class StringCheck
{
  Any,
  NonEmpty
};

// The shortest decimal text that reads back as exactly `v` ("0.0025",
// "1e+300"; whole numbers below 1e15 in plain digits, "1000000"), "nan",
// "inf" or "-inf".
inline std::string exactNumber(double v)
{
  if (std::isnan(v))
    return "nan";
  if (std::isinf(v))
    return v > 0 ? "inf" : "-inf";
  char text[40];
  if (v == std::floor(v) && std::fabs(v) < 1e15)
  {
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
  }
  for (int digits = 1; digits <= 17; ++digits)
  {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v)
      break;
  }
  return text;
}

inline std::string formatValue(double v)
{
  return exactNumber(v);
}
inline std::string formatValue(int v)
{
  return std::to_string(v);
}
inline std::string formatValue(bool v)
{
  return v ? "true" : "false";
}
inline std::string formatValue(const std::string& v)
{
  return "\"" + v + "\"";
}

// What a parameter value is, for messages: "the string \"abc\"", "the
// number 1.5", "the bool true", "a list".
inline std::string describeValue(XmlRpc::XmlRpcValue value)
{
  switch (value.getType())
  {
    case XmlRpc::XmlRpcValue::TypeBoolean:
      return "the bool " + formatValue(static_cast<bool>(value));
    case XmlRpc::XmlRpcValue::TypeInt:
      return "the integer " + formatValue(static_cast<int>(value));
    case XmlRpc::XmlRpcValue::TypeDouble:
      return "the number " + formatValue(static_cast<double>(value));
    case XmlRpc::XmlRpcValue::TypeString:
      return "the string " + formatValue(static_cast<std::string>(value));
    case XmlRpc::XmlRpcValue::TypeArray:
      return "a list";
    case XmlRpc::XmlRpcValue::TypeStruct:
      return "a dictionary";
    default:
      return "a value of another kind";
  }
}

// Each conversion returns "" and writes *out when `value` is of the expected
// type and passes the check; otherwise it returns why not, a phrase that
// follows the parameter's name ("must be a number, got the string \"abc\""),
// and leaves *out alone.

// A double parameter takes a number or an integer.
inline std::string convertParam(XmlRpc::XmlRpcValue value, const DoubleRange& range, double* out)
{
  double v = 0.0;
  if (value.getType() == XmlRpc::XmlRpcValue::TypeDouble)
    v = static_cast<double>(value);
  else if (value.getType() == XmlRpc::XmlRpcValue::TypeInt)
    v = static_cast<int>(value);
  else
    return "must be a number, got " + describeValue(value);
  if (!std::isfinite(v))
    return "must be a finite number, got " + exactNumber(v);
  if (v < range.lo || v > range.hi)
    return "must lie within [" + exactNumber(range.lo) + ", " + exactNumber(range.hi) + "], got " + exactNumber(v);
  if (v == 0.0 && !range.zero_allowed)
    return "must not be 0";
  *out = v;
  return "";
}

// An int parameter takes an integer, or a number that is a whole one.
inline std::string convertParam(XmlRpc::XmlRpcValue value, const IntRange& range, int* out)
{
  double v = 0.0;
  if (value.getType() == XmlRpc::XmlRpcValue::TypeInt)
    v = static_cast<int>(value);
  else if (value.getType() == XmlRpc::XmlRpcValue::TypeDouble)
    v = static_cast<double>(value);
  else
    return "must be an integer, got " + describeValue(value);
  if (!(v == std::floor(v)))  // also refuses nan and inf
    return "must be an integer, got " + describeValue(value);
  if (v < range.lo || v > range.hi)
    return "must lie within [" + std::to_string(range.lo) + ", " + std::to_string(range.hi) + "], got " +
           exactNumber(v);
  *out = static_cast<int>(v);
  return "";
}

// A bool parameter takes true or false only (not 0 or 1).
inline std::string convertParam(XmlRpc::XmlRpcValue value, bool* out)
{
  if (value.getType() != XmlRpc::XmlRpcValue::TypeBoolean)
    return "must be true or false, got " + describeValue(value);
  *out = static_cast<bool>(value);
  return "";
}

// A string parameter takes a string only: digits or true on the command
// line arrive as an integer or a bool and are refused, not turned into text.
inline std::string convertParam(XmlRpc::XmlRpcValue value, StringCheck check, std::string* out)
{
  if (value.getType() != XmlRpc::XmlRpcValue::TypeString)
  {
    std::string why = "must be a string, got " + describeValue(value);
    const XmlRpc::XmlRpcValue::Type t = value.getType();
    if (t == XmlRpc::XmlRpcValue::TypeInt || t == XmlRpc::XmlRpcValue::TypeDouble ||
        t == XmlRpc::XmlRpcValue::TypeBoolean)
      why += " (quote it, as in _name:=\"'123'\", to pass it as text)";
    return why;
  }
  const std::string v = static_cast<std::string>(value);
  if (check == StringCheck::NonEmpty && v.empty())
    return "must not be empty";
  *out = v;
  return "";
}
}  // namespace node_support
