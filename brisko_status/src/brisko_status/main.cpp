#include <ros/ros.h>

#include "brisko_status.h"

int main(int argc, char** argv)
{
  ros::init(argc, argv, "brisko_status");
  ros::NodeHandle nh("");
  BriskoStatus status(nh);
  ros::spin();
  return 0;
}
