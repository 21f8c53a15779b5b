#pragma once
// The track of the bench nodes. Its default file is test_c.txt in the track
// folder, a build-time setting; left empty it is the package's own tracks/
// folder, found where the package is installed at run time.

#include <string>

#include <node_support/params.h>
#include <ros/package.h>
#include <ros/ros.h>

#include <vehicle_work/path_planner.h>

#include <node_common/bench_track_file.h>

namespace BenchTrack
{
inline std::string defaultTrackFile(const std::string& track_dir)
{
  const std::string dir = track_dir.empty() ? ros::package::getPath("vehicle_work") + "/tracks" : track_dir;
  return dir + "/test_c.txt";
}

// Reads the private parameter track_filename (default: defaultTrackFile; a
// value that is not a non-empty string is refused with an error naming the
// parameter: false), appends v_target to the planner's speed-limit table, so that it stands at
// index 0 ahead of the entries the load computes, and loads the track at
// scale 1. The goal test needs the end of a whole, loaded track, so a track
// the planner refuses, a file without any pair and a track of no length are
// an error naming the file and the cause: false. A warning when repeated
// points were dropped and when the planner's inspection files could not be
// written.
inline bool loadTrack(const ros::NodeHandle& private_nh, const std::string& track_dir, double v_target,
                      PathPlanner::Planner* planner)
{
  node_support::ParamReader params(private_nh);
  std::string track_filename = defaultTrackFile(track_dir);
  if (!params.read("track_filename", &track_filename, node_support::StringCheck::NonEmpty))
    return false;
  params.logChanged();
  std::string refusal;
  if (!loadTrackFile(track_filename, v_target, planner, &refusal))
  {
    ROS_ERROR("%s: the node does not run without a whole, usable track.", refusal.c_str());
    return false;
  }
  const std::string warning = PathPlanner::trackWarning(track_filename, planner->load_report_);
  if (!warning.empty())
    ROS_WARN("%s", warning.c_str());
  const std::string unwritten = PathPlanner::unwrittenFilesWarning(*planner);
  if (!unwritten.empty())
    ROS_WARN("%s", unwritten.c_str());
  return true;
}
}  // namespace BenchTrack
