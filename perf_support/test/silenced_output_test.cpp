// What is printed while a SilencedOutput lives is lost, on the streams it was
// asked to quiet only, and the streams work again after it.
#include <perf_support/silenced_output.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{
using perf_support::SilencedOutput;

// Standard output and error go to two files while it lives.
class CapturedStreams
{
public:
  CapturedStreams()
  {
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out_ = dup(STDOUT_FILENO);
    saved_err_ = dup(STDERR_FILENO);
    redirect(STDOUT_FILENO, out_path_);
    redirect(STDERR_FILENO, err_path_);
  }
  ~CapturedStreams()
  {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out_, STDOUT_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    close(saved_out_);
    close(saved_err_);
    unlink(out_path_);
    unlink(err_path_);
  }
  std::string out() const { return read(out_path_); }
  std::string err() const { return read(err_path_); }

private:
  static void redirect(int stream, char* path)
  {
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    dup2(fd, stream);
    close(fd);
  }
  static std::string read(const char* path)
  {
    std::fflush(stdout);
    std::fflush(stderr);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  char out_path_[32] = "/tmp/silenced_out_XXXXXX";
  char err_path_[32] = "/tmp/silenced_err_XXXXXX";
  int saved_out_;
  int saved_err_;
};

TEST(SilencedOutput, QuietsTheStreamsAskedForAndRestoresThem)
{
  CapturedStreams captured;
  std::printf("before ");
  {
    SilencedOutput quiet;
    std::printf("hidden ");
    std::fprintf(stderr, "kept ");
  }
  {
    SilencedOutput quiet(SilencedOutput::Streams::kStdoutAndStderr);
    std::printf("hidden ");
    std::fprintf(stderr, "hidden ");
  }
  std::printf("after");
  std::fprintf(stderr, "again");
  EXPECT_EQ(captured.out(), "before after");
  EXPECT_EQ(captured.err(), "kept again");
}
}  // namespace
