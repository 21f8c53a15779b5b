// The car of the on-vehicle setup: takes the actuator commands of the relay
// node and publishes the car's pose like the car's localisation does.
#include <ros/ros.h>

#include "dynamic_car_node.h"

int main(int argc, char** argv)
{
  ros::init(argc, argv, "vehicle_car");
  vehicle_sim::DynamicCarWiring wiring;
  wiring.speed_topic = "/vehicle/motor_speed_control";
  wiring.steer_topic = "/vehicle/steering_control";
  wiring.float64_commands = true;
  // Where the on-vehicle controller believes the car starts.
  wiring.default_x = 6.0;
  wiring.default_y = 3.5;
  wiring.default_yaw = 1.6346073395508895;
  return vehicle_sim::runDynamicCarNode(wiring);
}
