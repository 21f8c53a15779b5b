#pragma once
// The shell of every node's main(): ros::init and the node's body under one
// guard. ROS reports bad names and remappings by exceptions, the
// dependencies bad input likewise; any of them ends the node with a message
// on standard error and status 1 instead of an abort.

#include <cstdio>
#include <exception>

#include <ros/ros.h>

namespace node_support
{
// ros::init(argc, argv, name), then body() (returning the exit status).
template <class Body>
int runNode(int argc, char** argv, const char* name, Body&& body)
{
  try
  {
    ros::init(argc, argv, name);
    return body();
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
}
}  // namespace node_support
