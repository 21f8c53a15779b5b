// Replay of the on-vehicle NMPC's QP sequence against the reference
// solver's recorded answers: the same status on every tick, the same
// iteration count on at least 99 % of the ticks, objective and x close on
// every tick. The figures are printed for the record.
#include "replay/reference_sequence.h"
#include "replay/sequence_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using namespace qp_replay;

namespace
{

// Reads a recorded sequence of QPs once for the whole suite and replays it against the stored
// reference answers. One test runs every tick in order through a single SequenceReplay and gathers
// the worst differences and iteration counts; the other runs only the first tick and looks at the
// step size and iteration figures it leaves. Both read the same static sequence, but each builds
// its own replay, so no solver state passes from test to test.
struct TickDifference
{
  double objective_rel = 0.0;  // |f - f_ref| / max(|f_ref|, 1e-12)
  double x_abs = 0.0;          // ||x - x_ref||_inf
};

// Compares over the length of ref.x, so the solution must have at least that many entries. The
// floor of 1e-12 avoids a division by zero: an objective of 1e-6 against a reference of 0 gives
// 1e6.
TickDifference difference(const OSQPWorkspace& w, const ReferenceAnswer& ref)
{
  TickDifference d;
  d.objective_rel = std::fabs(w.info->obj_val - ref.obj_val) / std::max(std::fabs(ref.obj_val), 1e-12);
  for (std::size_t j = 0; j < ref.x.size(); ++j)
    d.x_abs = std::max(d.x_abs, std::fabs(w.solution->x[j] - ref.x[j]));
  // Turns NaN into infinity because std::max(worst, NaN) returns worst, which would hide the tick
  // from the printed maximum.
  if (!std::isfinite(d.objective_rel))
    d.objective_rel = INFINITY;
  return d;
}

class ReferenceReplay : public testing::Test
{
protected:
  // Runs once before the first test of the suite. A failure here is only stored in load_error_;
  // SetUp then reports it for each test.
  static void SetUpTestSuite()
  {
    std::string searched;
    const std::string path = find_reference_file(kNmpcSequenceFile, &searched);
    if (path.empty())
    {
      load_error_ = std::string("reference sequence ") + kNmpcSequenceFile + " not found (looked in " + searched +
                    "; set QP_REFERENCE_DIR to the folder that holds it)";
      return;
    }
    sequence_ = new ReferenceSequence;
    if (!load_reference_sequence(path, sequence_, &load_error_))
    {
      // The null pointer is the sign of a failed load that SetUp tests, and it makes the later
      // delete in TearDownTestSuite a no-op.
      delete sequence_;
      sequence_ = nullptr;
    }
  }
  static void TearDownTestSuite()
  {
    delete sequence_;
    sequence_ = nullptr;
  }
  // A fatal failure in SetUp makes googletest skip the test body, so the bodies can dereference
  // sequence_ without a check.
  void SetUp() override { ASSERT_NE(sequence_, nullptr) << load_error_; }

  static ReferenceSequence* sequence_;
  static std::string load_error_;
};

ReferenceSequence* ReferenceReplay::sequence_ = nullptr;
std::string ReferenceReplay::load_error_;

TEST_F(ReferenceReplay, EveryTickMatchesTheReferenceAnswer)
{
  // One replay serves all ticks, so they must run in recorded order.
  SequenceReplay replay(*sequence_);
  int same_iterations = 0, later_ticks = 0;
  long iterations = 0, reference_iterations = 0;
  std::map<c_int, int> histogram;
  TickDifference worst;
  for (const ReferenceTick& tick : sequence_->ticks)
  {
    SCOPED_TRACE("tick " + std::to_string(tick.tick));
    ASSERT_EQ(replay.run_tick(tick), 0);
    const OSQPWorkspace& w = *replay.workspace();
    const ReferenceAnswer& ref = tick.reference;
    EXPECT_EQ(w.info->status_val, ref.status_val) << w.info->status << " against " << ref.status;
    const TickDifference d = difference(w, ref);
    EXPECT_LE(d.objective_rel, 1e-4) << w.info->obj_val << " against " << ref.obj_val;
    EXPECT_LE(d.x_abs, 1e-3);
    worst.objective_rel = std::max(worst.objective_rel, d.objective_rel);
    worst.x_abs = std::max(worst.x_abs, d.x_abs);
    same_iterations += w.info->iter == ref.iter;
    // Tick 0 is the setup solve; it counts for the matches above but stays out of the means and
    // the histogram.
    if (tick.tick > 0)
    {
      ++later_ticks;
      iterations += w.info->iter;
      reference_iterations += ref.iter;
      ++histogram[w.info->iter];
    }
  }
  const int ticks = static_cast<int>(sequence_->ticks.size());
  // Over 200 ticks, for example, at least 198 must have the reference count.
  EXPECT_GE(same_iterations, 0.99 * ticks) << "iteration count differs on " << ticks - same_iterations << " ticks";
  std::string spread;
  // The map is ordered by iteration count, so the text reads like "25:180 50:20".
  for (const auto& [iter, count] : histogram)
    spread += std::to_string(iter) + ":" + std::to_string(count) + " ";
  std::printf(
      "replay: %d ticks, reference iteration count on %d; mean iterations after the setup %.2f "
      "(reference %.2f); distribution %s\nreplay: largest relative objective difference %.3g, "
      "largest x difference %.3g\n",
      ticks, same_iterations, static_cast<double>(iterations) / later_ticks,
      static_cast<double>(reference_iterations) / later_ticks, spread.c_str(), worst.objective_rel, worst.x_abs);
  // Puts the figures into googletest's XML or JSON report as well as on the console.
  RecordProperty("same_iterations", same_iterations);
  RecordProperty("max_objective_rel_diff", std::to_string(worst.objective_rel));
  RecordProperty("max_x_diff", std::to_string(worst.x_abs));
}

TEST_F(ReferenceReplay, StepSizeAfterTheSetupSolveIsTheReferenceOne)
{
  SequenceReplay replay(*sequence_);
  const ReferenceTick& setup = sequence_->ticks.front();
  ASSERT_EQ(replay.run_tick(setup), 0);
  EXPECT_NEAR(replay.workspace()->settings->rho, setup.reference.rho, 1e-6 * setup.reference.rho);
  EXPECT_EQ(replay.workspace()->info->rho_updates, setup.reference.rho_updates);
  EXPECT_EQ(replay.workspace()->info->iter, setup.reference.iter);
}

}  // namespace
