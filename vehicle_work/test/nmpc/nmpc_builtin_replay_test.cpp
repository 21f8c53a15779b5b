// The built-in controller answers a recorded sequence of calls exactly as it
// did before it had options (see recorded/README.md).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <vehicle_work/nmpc.h>

#include "nmpc_test_support.h"

namespace
{
// Turns each line into one row, so the row index is the call number in both recorded files. A
// blank line still gives an empty row, and a file that can't be opened gives no rows, which the
// size check in replay then reports.
std::vector<std::vector<double>> readRows(const std::string& file)
{
  std::vector<std::vector<double>> rows;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
  {
    std::istringstream ls(line);
    std::vector<double> row;
    double v;
    while (ls >> v)
      row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// Runs all 200 calls through one controller in recorded order, since a solve can warm-start from
// the one before it. A skipped or reordered call could therefore change later answers too. Null
// options leave setOptions uncalled.
void replay(const NMPC::Options* options)
{
  const auto inputs = readRows(RECORDED_DIR "/builtin_inputs.txt");
  const auto expected = readRows(RECORDED_DIR "/builtin_outputs.txt");
  ASSERT_EQ(inputs.size(), 200u);
  ASSERT_EQ(expected.size(), inputs.size());
  NMPC::IterativeController controller;
  NmpcTest::configure(&controller, 10, 5);
  if (options != nullptr)
    controller.setOptions(*options);
  testing::internal::CaptureStdout();
  for (size_t call = 0; call < inputs.size(); ++call)
  {
    const std::vector<double>& in = inputs[call];
    // A row holds six state numbers, then n speeds, then n curvatures: 24 numbers give n = 9, with
    // curvatures from index 15.
    const size_t n = (in.size() - 6) / 2;
    NMPC::State state{in[0], in[1], in[2], in[3], in[4], in[5]};
    std::vector<PathPlanner::PoseStamped> reference;
    std::vector<double> curvature;
    for (size_t i = 0; i < n; ++i)
    {
      reference.push_back({0.0, 0.0, 0.0, in[6 + i], 0.0});
      curvature.push_back(in[6 + n + i]);
    }
    NMPC::ControlOutput out{0, 0.0};
    std::vector<NMPC::State> predicted;
    controller.update(state, reference, 6, 0.01, curvature, &out, &predicted);
    if (std::getenv("TICK_REPLAY_RECORD_DIR") != nullptr)  // record again (see replay_file.h)
    {
      // Append mode keeps the lines of earlier calls, so each replay adds its 200 lines to
      // whatever the file already holds.
      std::ofstream record(std::string(std::getenv("TICK_REPLAY_RECORD_DIR")) + "/builtin_outputs.txt", std::ios::app);
      char line[160];
      // 17 significant digits bring a double back unchanged when read, which the exact comparisons
      // below rely on.
      std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", out.error_code, out.steer, predicted.back().e_y,
                    predicted.back().e_psi);
      record << line;
      continue;
    }
    ASSERT_EQ(out.error_code, static_cast<int>(expected[call][0])) << "call " << call;
    ASSERT_EQ(out.steer, expected[call][1]) << "call " << call;
    ASSERT_EQ(predicted.back().e_y, expected[call][2]) << "call " << call;
    ASSERT_EQ(predicted.back().e_psi, expected[call][3]) << "call " << call;
  }
  testing::internal::GetCapturedStdout();
}
}  // namespace

TEST(NmpcBuiltinReplay, SameCommandsBitForBit)
{
  replay(nullptr);
}

TEST(NmpcBuiltinReplay, DefaultOptionsAreTheBuiltinRules)
{
  const NMPC::Options defaults;
  replay(&defaults);
}
