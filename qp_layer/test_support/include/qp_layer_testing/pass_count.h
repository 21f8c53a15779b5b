#pragma once
// What the iterative controllers print on every call: one "%d iterations"
// line with the number of passes made (ControllerCommon::runPasses).

#include <regex>
#include <string>

namespace qp_layer_testing
{
// The count of the last "%d iterations" line of the captured output (the
// solver prints its own log around it); -1 when there is none.
inline int printedPassCount(const std::string& output)
{
  static const std::regex line("(^|\n)(-?[0-9]+) iterations\n");
  int count = -1;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
    count = std::stoi((*it)[2].str());
  return count;
}
}  // namespace qp_layer_testing
