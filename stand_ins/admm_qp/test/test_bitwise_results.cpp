// The solver's answers on the recorded on-vehicle NMPC sequence, to the bit:
// the digest of x, y and the iteration count of every tick is the one
// recorded when the sequence was first replayed with this solver. Changes
// made for speed must keep it; a change of the algorithm that moves it
// must say so and record the new digest.
#include "replay/reference_sequence.h"
#include "replay/sequence_replay.h"
#include "replay/solution_digest.h"

#include <gtest/gtest.h>

using namespace qp_replay;

namespace
{

constexpr std::uint64_t kNmpcSequenceDigest = 0xf21c42343165fc22ULL;

TEST(BitwiseResults, NmpcReplayHasTheRecordedDigest)
{
  std::string searched, error;
  const std::string path = find_reference_file(kNmpcSequenceFile, &searched);
  ASSERT_FALSE(path.empty()) << "reference sequence " << kNmpcSequenceFile << " not found (looked in " << searched
                             << "; set QP_REFERENCE_DIR to the folder that holds it)";
  ReferenceSequence sequence;
  ASSERT_TRUE(load_reference_sequence(path, &sequence, &error)) << error;
  SequenceReplay replay(sequence);
  SolutionDigest digest;
  for (const ReferenceTick& tick : sequence.ticks)
  {
    ASSERT_EQ(replay.run_tick(tick), 0) << "tick " << tick.tick;
    digest.add(*replay.workspace());
  }
  EXPECT_EQ(digest.solves(), static_cast<long>(sequence.ticks.size()));
  EXPECT_EQ(digest.value(), kNmpcSequenceDigest) << "digest " << digest.hex();
}

}  // namespace
