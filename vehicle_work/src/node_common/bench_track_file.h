#pragma once
// Loading the bench nodes' track, free of ROS (bench_track.h reads the file
// name from the node's parameters).

#include <string>

#include <vehicle_work/path_planner.h>

namespace BenchTrack
{
// Appends v_target to the planner's speed-limit table, so that it stands at
// index 0 ahead of the entries the load computes, and loads the track at
// scale 1. False when the file cannot be opened or holds no point pair (the
// goal test needs the end of a loaded track).
inline bool loadTrackFile(const std::string& path, double v_target, PathPlanner::Planner* planner)
{
  planner->speed_limit_.push_back(v_target);
  return planner->loadPath(path, 1.0) && !planner->waypoints_.empty();
}
}  // namespace BenchTrack
