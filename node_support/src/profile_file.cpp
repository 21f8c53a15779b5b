/*
 * Turns YAML text into typed XmlRpc values with yaml-cpp. Whole files through read and single
 * command-line values through scalarOf both end in scalarValue, which tries bool, whole number and
 * decimal in turn and keeps the text as a string when none fits. A parse failure is caught in
 * both: read reports it through error, scalarOf returns the text as it stands.
 */
#include <node_support/profile_file.h>

#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ProfileFile
{
namespace
{
bool wholeNumber(const std::string& text, long* out)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale value would refuse
  // a good number.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // "12abc" and "3.5" leave characters behind and are refused; the 32-bit bounds keep
  // scalarValue's cast to int exact.
  if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
    return false;
  *out = v;
  return true;
}

// As rosparam's YAML reads a float: a decimal point is required ("1e-06" is
// a string there, "1.0e-06" a number), or .inf / .nan.
bool decimalNumber(const std::string& text, double* out)
{
  // strtod does not read the dotted spellings, so they are matched by hand.
  if (text == ".inf" || text == "+.inf" || text == ".Inf" || text == "-.inf" || text == "-.Inf")
  {
    *out = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (text.empty() || text.find('.') == std::string::npos)
    return false;
  if (text == ".nan" || text == ".NaN" || text == ".NAN")
  {
    *out = std::nan("");
    return true;
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0')
    return false;
  *out = v;
  return true;
}

XmlRpc::XmlRpcValue scalarValue(const YAML::Node& node)
{
  const std::string text = node.Scalar();
  // yaml-cpp tags a quoted scalar "!", so a quoted "5" stays a string; this test must come before
  // the typed ones.
  if (node.Tag() == "!")
    return XmlRpc::XmlRpcValue(text);
  if (text == "true" || text == "True" || text == "TRUE")
    return XmlRpc::XmlRpcValue(true);
  if (text == "false" || text == "False" || text == "FALSE")
    return XmlRpc::XmlRpcValue(false);
  long whole = 0;
  if (wholeNumber(text, &whole))
    return XmlRpc::XmlRpcValue(static_cast<int>(whole));
  double number = 0.0;
  if (decimalNumber(text, &number))
    return XmlRpc::XmlRpcValue(number);
  return XmlRpc::XmlRpcValue(text);
}
}  // namespace

XmlRpc::XmlRpcValue scalarOf(const std::string& text)
{
  try
  {
    const YAML::Node node = YAML::Load(text);
    if (node.IsScalar())
      return scalarValue(node);
  }
  catch (const std::exception&)
  {
  }
  return XmlRpc::XmlRpcValue(text);
}

bool read(const std::string& file, Entries* out, std::string* error)
{
  YAML::Node root;
  try
  {
    root = YAML::LoadFile(file);
  }
  catch (const std::exception& e)
  {
    *error = "cannot read profile " + file + ": " + e.what();
    return false;
  }
  // Cleared only once the file has parsed: a failed load leaves the caller's entries alone, while
  // a non-scalar further down leaves those read before it.
  out->clear();
  if (root.IsNull())
    return true;  // an empty profile changes nothing
  if (!root.IsMap())
  {
    *error = "profile " + file + " is not a map of parameter names to values";
    return false;
  }
  for (const auto& entry : root)
  {
    // A list, a nested map or a name with nothing after its colon ends the read here.
    if (!entry.second.IsScalar())
    {
      *error = "profile " + file + ": " + entry.first.Scalar() + " is not a single value";
      return false;
    }
    (*out)[entry.first.Scalar()] = scalarValue(entry.second);
  }
  return true;
}
}  // namespace ProfileFile
