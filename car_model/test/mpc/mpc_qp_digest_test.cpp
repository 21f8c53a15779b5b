// The solver's answers on the simulator MPC's own QP sequence, to the bit:
// the digest of x, y and the iteration count of every solve (the closed
// loop that records the sequence and the replay of it) is the one recorded
// when the sequence was first made with this solver and controller. Changes
// made for speed must keep it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <perf_support/silenced_output.h>
#include <qp_layer/qp_sequence_timing.h>
#include <replay/solution_digest.h>

#include "mpc_qp_sequence.h"

namespace
{

constexpr std::uint64_t kMpcSequenceDigest = 0x9c3532bcadb1177cULL;

// Both builds of the solver's vector loops: the baseline one (asked for by
// ADMM_QP_VECTOR_ISA=generic) and the one the processor allows.
TEST(MpcQpDigest, SimulatorSequenceHasTheRecordedDigestWithEitherVectorBuild)
{
  for (const char* request : {"generic", ""})
  {
    SCOPED_TRACE(std::string("ADMM_QP_VECTOR_ISA=") + request);
    setenv("ADMM_QP_VECTOR_ISA", request, 1);
    std::size_t recorded = 0;
    long missing = 0;
    qp_replay::SolutionDigest digest;
    {
      perf_support::SilencedOutput silence;  // the solver's log at the controller's settings
      const std::vector<qp_layer::QPProblem<double>> ticks = MpcQpSequence::record(TRACK_FILE);
      recorded = ticks.size();
      qp_layer::replayQpSequence(
          ticks,
          [&](std::size_t, const qp_layer::QPProblem<double>& qp, const OSQPSolution* solution, double, double)
          {
            if (solution == nullptr)
              ++missing;
            else
              digest.add(*qp.osqp_workspace_);
          });
    }
    unsetenv("ADMM_QP_VECTOR_ISA");
    ASSERT_EQ(recorded, static_cast<std::size_t>(MpcQpSequence::kTicks));
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(digest.value(), kMpcSequenceDigest) << "digest " << digest.hex();
  }
}

}  // namespace
