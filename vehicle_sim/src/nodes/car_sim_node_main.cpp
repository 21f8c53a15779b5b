// The kinematic car simulator that the simulator MPC node drives.
#include <ros/ros.h>

#include "car_simulator_node.h"

int main(int argc, char** argv)
{
  ros::init(argc, argv, "car_simulator");
  return vehicle_sim::runCarSimulatorNode();
}
