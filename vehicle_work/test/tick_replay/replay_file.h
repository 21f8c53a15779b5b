#pragma once
// Expected tick outputs recorded before the ticks became objects: one line
// per recorded tick, "k <numbers...>" with an optional trailing word "goal".

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ReplayFile
{
struct Line
{
  std::vector<double> numbers;
  bool goal = false;
};

inline std::map<int, Line> read(const std::string& path)
{
  std::map<int, Line> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text))
  {
    std::istringstream fields(text);
    int k = 0;
    if (!(fields >> k))
      continue;
    Line line;
    std::string word;
    while (fields >> word)
    {
      if (word == "goal")
        line.goal = true;
      else
        line.numbers.push_back(std::stod(word));
    }
    lines[k] = line;
  }
  return lines;
}

// Each number equal to the recorded one within 1e-12 (relative above 1).
inline void expectSame(const Line& want, const std::vector<double>& got, bool goal, int k)
{
  SCOPED_TRACE("tick " + std::to_string(k));
  ASSERT_EQ(want.numbers.size(), got.size());
  EXPECT_EQ(want.goal, goal);
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want.numbers[i], 1e-12 * std::fmax(1.0, std::fabs(want.numbers[i]))) << "number " << i;
}
}  // namespace ReplayFile
