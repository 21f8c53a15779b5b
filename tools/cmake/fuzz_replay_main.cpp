// Replays every file of a fuzz target's corpus through the target once: the
// seeds and the inputs of crashes found earlier stay regression cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(FuzzCorpusReplay, EveryCorpusFileRunsThrough)
{
  namespace fs = std::filesystem;
  const fs::path corpus(FUZZ_CORPUS_DIR);
  ASSERT_TRUE(fs::is_directory(corpus)) << "no corpus folder " << corpus;
  std::size_t replayed = 0;
  for (const auto& entry : fs::directory_iterator(corpus))
  {
    if (!entry.is_regular_file())
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size()));
    ++replayed;
  }
  EXPECT_GT(replayed, 0u) << "corpus " << corpus << " is empty";
}

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
