/*
 * Pins the row and column layout of the controller's QP by solving once and reading the matrix
 * positions and index functions. One test takes the smallest horizon, where the whole pattern can
 * be written out. The other takes a control horizon shorter than the prediction horizon, where
 * late steps share a steering column.
 */
#include <gtest/gtest.h>

#include <random>

#include <qp_layer_testing/qp_positions.h>

#include "nmpc_test_support.h"

namespace
{
using NmpcTest::plannerReference;

TEST(NmpcQpLayout, SingleStepHorizonHasNoModelRowsAndReadsNoList)
{
  NMPC::Controller controller;
  NmpcTest::configure(&controller, 1, 1);
  NMPC::State state{0.1, 0.0, 0.02, 0.01, 2.0, 0.0};
  NMPC::ControlOutput out{};
  std::vector<NMPC::State> predicted;
  controller.update(state, state, {}, {}, &out, &predicted);
  EXPECT_EQ(out.error_code, 0);
  // Rows: 0-3 initial state, 4 steering bound, 5 rate bound, 6-7 soft bounds.
  // Columns: 0-3 state, 4 steering move, 5-6 slacks.
  EXPECT_EQ(controller.qp_.m_, 8);
  // Pairs of row and column. Each soft row joins a state to its own slack: row 6 the heading error
  // with slack 5, row 7 the lateral error with slack 6.
  const qp_layer_testing::Positions expected = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
                                                {5, 4}, {6, 2}, {6, 5}, {7, 3}, {7, 6}};
  EXPECT_EQ(qp_layer_testing::positionsOf(controller.qp_.A_), expected);
  ASSERT_EQ(predicted.size(), 1u);
  EXPECT_NEAR(predicted[0].e_psi, 0.02, 1e-3);
}

// With Nc < N-1 the model steps from k = Nc-1 on use the last steering column.
TEST(NmpcQpLayout, LateStepsShareTheLastSteeringColumn)
{
  const int N = 10;
  const int Nc = 5;
  NMPC::Controller controller;
  NmpcTest::configure(&controller, N, Nc);
  NmpcTest::Reference ref = plannerReference(N - 1, 0.27, 0.1);
  NMPC::State state{0.2, 0.05, 0.01, -0.02, 4.0, 0.1};
  NMPC::ControlOutput out{};
  controller.update(state, state, ref.poses, ref.curvature, &out, nullptr);
  for (int t = 1; t < N; ++t)
  {
    // With N = 10 and Nc = 5, step 1 uses column 40, step 5 column 44, and steps 6 to 9 stay at
    // 44.
    const int expected_column = 4 * N + std::min(t - 1, Nc - 1);
    int steering_entries = 0;
    for (const auto& e : controller.qp_.A_.elements_)
    {
      if (e.r >= 4 * t && e.r < 4 * t + 4 && e.c >= 4 * N && e.c < 4 * N + Nc)
      {
        EXPECT_EQ(e.c, expected_column) << "step " << t;
        ++steering_entries;
      }
    }
    EXPECT_EQ(steering_entries, 4) << "one steering entry per model row, zeros included, step " << t;
  }
  EXPECT_EQ(controller.control_var_idx(9, 0), 4 * N + Nc - 1);
  EXPECT_EQ(controller.control_derivative_row_idx(7, 0), 4 * N + Nc + Nc - 1);
  // 40 state rows, 5 steering bounds and 5 rate bounds come first, so this is 50 + 18 + 1 = 69.
  EXPECT_EQ(controller.soft_constraint_row_idx(9, 1), 4 * N + 2 * Nc + 2 * 9 + 1);
  EXPECT_EQ(controller.slack_var_idx(3, 1), 4 * N + Nc + 7);
}
}  // namespace
