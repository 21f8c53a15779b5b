// The solver's answers on the recorded on-vehicle NMPC sequence, to the bit:
// the digest of x, y and the iteration count of every tick is the one
// recorded when the sequence was first replayed with this solver. Changes
// made for speed must keep it; a change of the algorithm that moves it
// must say so and record the new digest. Both builds of the vector loops
// (vector_isa.h) give it: the baseline one that every x86-64 runs and the
// AVX2 one where the processor has AVX2.
#include "replay/reference_sequence.h"
#include "replay/sequence_replay.h"
#include "replay/solution_digest.h"
#include "solver_state.h"
#include "vector_isa.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qp_replay;

namespace
{

constexpr std::uint64_t kNmpcSequenceDigest = 0xf21c42343165fc22ULL;

// The variable that a setup reads to choose the vector build, set for the
// life of the object.
class VectorIsaRequest
{
public:
  explicit VectorIsaRequest(const char* value) { setenv("ADMM_QP_VECTOR_ISA", value, 1); }
  ~VectorIsaRequest() { unsetenv("ADMM_QP_VECTOR_ISA"); }
};

TEST(BitwiseResults, NmpcReplayHasTheRecordedDigestWithEitherVectorBuild)
{
  std::string searched, error;
  const std::string path = find_reference_file(kNmpcSequenceFile, &searched);
  ASSERT_FALSE(path.empty()) << "reference sequence " << kNmpcSequenceFile << " not found (looked in " << searched
                             << "; set QP_REFERENCE_DIR to the folder that holds it)";
  ReferenceSequence sequence;
  ASSERT_TRUE(load_reference_sequence(path, &sequence, &error)) << error;
  struct Build
  {
    const char* request;
    admm_qp::VectorIsa expected;
  };
  std::vector<Build> builds = {{"generic", admm_qp::VectorIsa::kGeneric}};
#if ADMM_QP_HAS_AVX2_BUILD
  if (__builtin_cpu_supports("avx2"))
    builds.push_back({"", admm_qp::VectorIsa::kAvx2});
  else
    std::printf("this processor has no AVX2: only the baseline build is checked\n");
#endif
  for (const Build& build : builds)
  {
    SCOPED_TRACE(build.expected == admm_qp::VectorIsa::kAvx2 ? "AVX2 build" : "baseline build");
    VectorIsaRequest request(build.request);
    SequenceReplay replay(sequence);
    SolutionDigest digest;
    for (const ReferenceTick& tick : sequence.ticks)
    {
      ASSERT_EQ(replay.run_tick(tick), 0) << "tick " << tick.tick;
      digest.add(*replay.workspace());
    }
    EXPECT_EQ(replay.workspace()->state->vector_isa, build.expected);
    EXPECT_EQ(digest.solves(), static_cast<long>(sequence.ticks.size()));
    EXPECT_EQ(digest.value(), kNmpcSequenceDigest) << "digest " << digest.hex();
  }
}

}  // namespace
