#pragma once
// Standard output (and, if asked, standard error) sent to /dev/null for the
// life of the object. The solver at its default settings and the iterative
// controllers print on every solve, and a planner prints while it loads: a
// benchmark wraps its timed loop in this so that its own report stays
// readable and the terminal does not set the pace; a fuzz target so that its
// log stays clean. When /dev/null cannot be opened nothing is redirected.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace perf_support
{
class SilencedOutput
{
public:
  enum class Streams
  {
    kStdout,
    kStdoutAndStderr
  };

  explicit SilencedOutput(Streams streams = Streams::kStdout)
  {
    std::fflush(stdout);
    std::fflush(stderr);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0)
      return;
    saved_out_ = redirect(STDOUT_FILENO, null_fd);
    if (streams == Streams::kStdoutAndStderr)
      saved_err_ = redirect(STDERR_FILENO, null_fd);
    close(null_fd);
  }
  ~SilencedOutput()
  {
    std::fflush(stdout);
    std::fflush(stderr);
    restore(STDOUT_FILENO, saved_out_);
    restore(STDERR_FILENO, saved_err_);
  }
  SilencedOutput(const SilencedOutput&) = delete;
  SilencedOutput& operator=(const SilencedOutput&) = delete;

private:
  // The stream's own descriptor kept aside, or -1 when it was not redirected.
  static int redirect(int stream, int null_fd)
  {
    const int saved = dup(stream);
    if (saved >= 0)
      dup2(null_fd, stream);
    return saved;
  }
  static void restore(int stream, int saved)
  {
    if (saved < 0)
      return;
    dup2(saved, stream);
    close(saved);
  }

  int saved_out_ = -1;
  int saved_err_ = -1;
};
}  // namespace perf_support
