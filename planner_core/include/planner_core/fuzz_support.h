#pragma once

// Helpers of the track-reader fuzz targets: a scratch working folder for the
// files a load writes, the input as a track file there, and console output
// silenced around a call.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace PathPlanner
{
namespace fuzz_support
{
// A fresh folder (in /dev/shm when there is one: the loads write files) that
// becomes the working directory on first use; its track file path.
inline const std::string& scratchTrackPath()
{
  static const std::string path = [] {
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/track_fuzz_XXXXXX");
    if (mkdtemp(&pattern[0]) == nullptr || chdir(pattern.c_str()) != 0)
    {
      std::perror("track fuzz: no scratch folder");
      std::abort();
    }
    return pattern + "/track.txt";
  }();
  return path;
}

inline const std::string& writeTrackFile(const uint8_t* data, size_t size)
{
  const std::string& path = scratchTrackPath();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
  {
    std::perror("track fuzz: cannot write the track file");
    std::abort();
  }
  return path;
}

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

// Ends the run as a finding when a property does not hold.
inline void require(bool holds, const char* what)
{
  if (!holds)
  {
    std::fprintf(stderr, "track fuzz: property violated: %s\n", what);
    std::abort();
  }
}
}  // namespace fuzz_support
}  // namespace PathPlanner
