# Closed loop of the simulator setup: the car simulator and mpc_sim_node as
# the setup's launch file starts them, on racetrack01.txt.
# Included from the package's CMakeLists.txt when testing is enabled.
find_package(rostest REQUIRED)
find_package(roslib REQUIRED)
find_package(natural_spline REQUIRED)  # the track's spline, for the distance measure
find_package(ros_test_support REQUIRED)

add_rostest_gtest(sim_closed_loop_test test/closed_loop/sim_closed_loop.test
  test/closed_loop/sim_closed_loop.cpp)
if(TARGET sim_closed_loop_test)
  # ros_test_support/sim_node.h: listening helpers shared with the node's own tests.
  target_include_directories(sim_closed_loop_test PRIVATE ${natural_spline_INCLUDE_DIRS} ${roslib_INCLUDE_DIRS}
    ${ros_test_support_INCLUDE_DIRS})
  target_link_libraries(sim_closed_loop_test ${natural_spline_LIBRARIES} ${roslib_LIBRARIES} ${catkin_LIBRARIES})
  add_dependencies(sim_closed_loop_test car_model_generate_messages_cpp)
endif()
