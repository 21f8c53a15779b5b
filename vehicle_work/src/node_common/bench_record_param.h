#pragma once
// Where a bench node records: its private parameter record_file.

#include <string>

#include <node_support/params.h>
#include <ros/ros.h>

#include "bench_record.h"

namespace BenchRecord
{
// The private parameter record_file: the path of the node's recording file
// (a relative one from the node's working directory, ROS_HOME under
// roslaunch); by default rec1.txt in the build-time folder record_dir. Two
// nodes started in one folder need two names (bench.launch gives the
// pure-pursuit node its own). False, after an error naming the parameter,
// for a value that is not a non-empty string.
inline bool recordFileParam(const ros::NodeHandle& private_nh, const std::string& record_dir, std::string* path)
{
  *path = recordPath(record_dir, "rec1.txt");
  return node_support::readParam(private_nh, "record_file", path, node_support::StringCheck::NonEmpty);
}
}  // namespace BenchRecord
