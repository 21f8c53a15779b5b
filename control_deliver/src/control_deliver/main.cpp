#include <ros/ros.h>

#include "control_deliver.h"

int main(int argc, char** argv)
{
  ros::init(argc, argv, "control_deliver");
  ros::NodeHandle nh("");
  ControlDeliver relay(nh);
  ros::spin();
  return 0;
}
