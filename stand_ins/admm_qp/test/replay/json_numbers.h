// Reading arrays of numbers out of the JSON of the recorded test data, with
// a message naming the field when one is missing, of the wrong length or
// not made of numbers.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qp_replay
{

template <typename T>
bool read_numbers(const nlohmann::json& object, const char* key, std::size_t count, std::vector<T>* out,
                  std::string* error)
{
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array() || it->size() != count)
    return *error = std::string("field '") + key + "' missing or of the wrong length", false;
  out->clear();
  for (const nlohmann::json& v : *it)
  {
    if (!v.is_number())
      return *error = std::string("field '") + key + "' holds a value that is not a number", false;
    out->push_back(v.get<T>());
  }
  return true;
}

}  // namespace qp_replay
