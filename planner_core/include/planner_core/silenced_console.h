#pragma once

// Standard output and error sent to /dev/null for a scope: for fuzz targets
// and benchmarks, whose own output must stay clean while a planner loads.

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace PathPlanner
{
// Standard output and error go to /dev/null while it lives.
class SilencedConsole
{
public:
  SilencedConsole()
  {
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out_ = dup(1);
    saved_err_ = dup(2);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    close(null_fd);
  }
  ~SilencedConsole()
  {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out_, 1);
    dup2(saved_err_, 2);
    close(saved_out_);
    close(saved_err_);
  }
  SilencedConsole(const SilencedConsole&) = delete;
  SilencedConsole& operator=(const SilencedConsole&) = delete;

private:
  int saved_out_;
  int saved_err_;
};
}  // namespace PathPlanner
