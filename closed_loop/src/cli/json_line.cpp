/*
 * Builds the text of one JSON object by appending to a single string. The add overloads turn a
 * value into JSON text and pass it to raw, which writes the separator and the key. The braces come
 * only with text(), so an unfinished object can still be read or nested in another.
 */
#include "json_line.h"

#include <cmath>
#include <cstdio>

namespace closed_loop
{
std::string jsonString(const std::string& value)
{
  std::string out = "\"";
  for (const char c : value)
  {
    // Where char is signed, a UTF-8 byte of 0x80 or more would be negative and pass for a control
    // character; unsigned, it is copied unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else if (u < 0x20)
    {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", u);
      out += code;
    }
    else
      out += c;
  }
  return out + "\"";
}

std::string jsonNumber(double value)
{
  if (!std::isfinite(value))
    return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

JsonLine& JsonLine::raw(const std::string& key, const std::string& json)
{
  // An empty body means the first key, which takes no comma. Keys are not compared: one added
  // twice appears twice.
  if (!body_.empty())
    body_ += ", ";
  body_ += jsonString(key) + ": " + json;
  return *this;
}

JsonLine& JsonLine::add(const std::string& key, double value)
{
  return raw(key, jsonNumber(value));
}

JsonLine& JsonLine::add(const std::string& key, int value)
{
  return raw(key, std::to_string(value));
}

JsonLine& JsonLine::add(const std::string& key, bool value)
{
  return raw(key, value ? "true" : "false");
}

JsonLine& JsonLine::add(const std::string& key, const std::string& value)
{
  return raw(key, jsonString(value));
}

JsonLine& JsonLine::add(const std::string& key, const std::vector<double>& values)
{
  std::string list = "[";
  for (size_t i = 0; i < values.size(); ++i)
    list += (i ? ", " : "") + jsonNumber(values[i]);
  return raw(key, list + "]");
}

JsonLine& JsonLine::add(const std::string& key, const JsonLine& object)
{
  return raw(key, object.text());
}

JsonLine& JsonLine::addNull(const std::string& key)
{
  return raw(key, "null");
}
}  // namespace closed_loop
