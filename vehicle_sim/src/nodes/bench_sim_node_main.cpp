// The simulator bench: takes the bench controller's steering and speed and
// publishes the simulated car's pose.
#include <ros/ros.h>

#include "dynamic_car_node.h"

int main(int argc, char** argv)
{
  ros::init(argc, argv, "simulator_bench");
  vehicle_sim::DynamicCarWiring wiring;
  wiring.speed_topic = "/velocity_command";
  wiring.steer_topic = "/steering_angle";
  wiring.float64_commands = false;
  // The start of the lab track test_c.txt.
  wiring.default_x = 6.0;
  wiring.default_y = 3.5;
  wiring.default_yaw = 1.6346073395508895;
  return vehicle_sim::runDynamicCarNode(wiring);
}
