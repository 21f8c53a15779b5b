#pragma once
// Default track file of the bench nodes: test_c.txt in the track folder.
// The folder is a build-time setting; left empty it is the package's own
// tracks/ folder, found where the package is installed at run time.

#include <string>

#include <ros/package.h>

namespace BenchTrack
{
inline std::string defaultTrackFile(const std::string& track_dir)
{
  const std::string dir = track_dir.empty() ? ros::package::getPath("vehicle_work") + "/tracks" : track_dir;
  return dir + "/test_c.txt";
}
}  // namespace BenchTrack
