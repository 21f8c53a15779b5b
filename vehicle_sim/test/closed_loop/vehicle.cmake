# Closed loop of the car's setup: vehicle.launch as it is, on test_c.txt.
# Included from the package's CMakeLists.txt when testing is enabled. The
# rostest runs with a ROS_HOME of its own (add_rostest_in_own_home of
# ros_test_support), where the exit probe leaves the NMPC node's status for
# the test to read.
find_package(rostest REQUIRED)
find_package(rosgraph_msgs REQUIRED)
find_package(ros_test_support REQUIRED)
add_rostest_in_own_home(vehicle_closed_loop_test test/closed_loop/vehicle_closed_loop.test
                        test/closed_loop/vehicle_closed_loop.cpp)
target_include_directories(vehicle_closed_loop_test PRIVATE ${rosgraph_msgs_INCLUDE_DIRS})
