#pragma once
// Loading the bench nodes' track, free of ROS (bench_track.h reads the file
// name from the node's parameters).

#include <string>

#include <vehicle_work/path_planner.h>

namespace BenchTrack
{
// Appends v_target to the planner's speed-limit table, so that it stands at
// index 0 ahead of the entries the load computes, and loads the track at
// scale 1. False when the planner refuses the track, when the file holds no
// point pair or the track has no length (the goal test needs the end of a
// whole, loaded track); *refusal (when given) then says why, naming the file.
inline bool loadTrackFile(const std::string& path, double v_target, PathPlanner::Planner* planner,
                          std::string* refusal = nullptr)
{
  planner->speed_limit_.push_back(v_target);
  const bool loaded = planner->loadPath(path, 1.0);
  std::string why = PathPlanner::trackRefusal(path, planner->load_report_);
  if (!loaded && why.empty())
    why = "Track file " + path + " was refused";
  if (refusal != nullptr)
    *refusal = why;
  return why.empty();
}
}  // namespace BenchTrack
