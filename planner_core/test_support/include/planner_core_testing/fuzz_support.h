#pragma once

// Helpers of the track-reader fuzz targets: a scratch working folder for the
// files a load writes and the input as a track file there.

#include <perf_support/silenced_output.h>
#include <planner_core/track_file.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace PathPlanner
{
namespace fuzz_support
{
// A fresh folder (in /dev/shm when there is one: the loads write files) that
// becomes the working directory on first use; its track file path.
inline const std::string& scratchTrackPath()
{
  static const std::string path = []
  {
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
  // Nothing else writes the scratch file: no need to wait for it to settle.
  trackReadSettings().settle_s = 0.0;
  trackReadSettings().quiet_s = 0.0;
  const std::string& path = scratchTrackPath();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
  {
    std::perror("track fuzz: cannot write the track file");
    std::abort();
  }
  return path;
}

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
