#pragma once
// One JSON object on one line, its keys in the order they were added.
// Numbers are written with 17 significant digits (a double read back is the
// same double); a number that is not finite is written as null.

#include <map>
#include <string>
#include <vector>

namespace closed_loop
{
class JsonLine
{
public:
  JsonLine& add(const std::string& key, double value);
  JsonLine& add(const std::string& key, int value);
  JsonLine& add(const std::string& key, bool value);
  JsonLine& add(const std::string& key, const std::string& value);
  JsonLine& add(const std::string& key, const char* value) { return add(key, std::string(value)); }
  JsonLine& add(const std::string& key, const std::vector<double>& values);
  JsonLine& add(const std::string& key, const JsonLine& object);
  JsonLine& addNull(const std::string& key);

  // The object, "{...}" without a line end.
  std::string text() const { return "{" + body_ + "}"; }

private:
  JsonLine& raw(const std::string& key, const std::string& json);

  std::string body_;
};

// value as a JSON string literal, quoted and escaped.
std::string jsonString(const std::string& value);
// value as a JSON number (17 significant digits), null when not finite.
std::string jsonNumber(double value);
}  // namespace closed_loop
