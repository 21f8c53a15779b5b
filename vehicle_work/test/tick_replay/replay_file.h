#pragma once
// Expected tick outputs recorded before the ticks became objects: one line
// per recorded tick, "k <numbers...>", with words for what is not a number
// ("goal" when the tick ended the run, "waiting" before the first pose).
// With TICK_REPLAY_RECORD_DIR set, expectSame writes what the tick gave
// into a file of the same name in that folder instead of comparing (to
// record the files again after an intended change of the answers, such as a
// solver that follows its reference more closely).

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
  std::string word;  // the first word that is not a number, or empty
  bool goal = false;
  std::string source;  // the file it was read from
};

inline void record(const Line& want, const std::vector<double>& got, bool goal, int k, const std::string& word)
{
  const std::string name = want.source.substr(want.source.find_last_of('/') + 1);
  std::ofstream out(std::string(std::getenv("TICK_REPLAY_RECORD_DIR")) + "/" + name, std::ios::app);
  char number[32];
  out << k;
  for (double v : got)
  {
    std::snprintf(number, sizeof number, "%.17g", v);
    out << ' ' << number;
  }
  if (!word.empty())
    out << ' ' << word;
  if (goal)
    out << " goal";
  out << '\n';
}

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
    line.source = path;
    std::string word;
    while (fields >> word)
    {
      char* end = nullptr;
      const double value = std::strtod(word.c_str(), &end);
      if (end != nullptr && *end == '\0' && end != word.c_str())
        line.numbers.push_back(value);
      else if (word == "goal")
        line.goal = true;
      else if (line.word.empty())
        line.word = word;
    }
    lines[k] = line;
  }
  return lines;
}

// Each number equal to the recorded one within 1e-12 (relative above 1).
inline void expectSame(const Line& want, const std::vector<double>& got, bool goal, int k, const std::string& word = "")
{
  if (std::getenv("TICK_REPLAY_RECORD_DIR") != nullptr)
    return record(want, got, goal, k, word);
  SCOPED_TRACE("tick " + std::to_string(k));
  EXPECT_EQ(want.word, word);
  ASSERT_EQ(want.numbers.size(), got.size());
  EXPECT_EQ(want.goal, goal);
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want.numbers[i], 1e-12 * std::fmax(1.0, std::fabs(want.numbers[i]))) << "number " << i;
}
}  // namespace ReplayFile
