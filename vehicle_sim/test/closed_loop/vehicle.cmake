# Closed loop of the car's setup: vehicle.launch as it is, on test_c.txt.
# Included from the package's CMakeLists.txt when testing is enabled. The
# rostest runs with a ROS_HOME of its own (bench_add_rostest of vehicle_work),
# where the exit probe leaves the NMPC node's status for the test to read.
set(vehicle_rostest_cmake ${CMAKE_CURRENT_SOURCE_DIR}/../vehicle_work/test/controller_nmpc_bench/bench_rostest.cmake)
if(EXISTS ${vehicle_rostest_cmake})
  find_package(rostest REQUIRED)
  find_package(rosgraph_msgs REQUIRED)
  include(${vehicle_rostest_cmake})
  bench_add_rostest(vehicle_closed_loop_test test/closed_loop/vehicle_closed_loop.test
                    test/closed_loop/vehicle_closed_loop.cpp)
  target_include_directories(vehicle_closed_loop_test PRIVATE ${rosgraph_msgs_INCLUDE_DIRS}
                             ${CMAKE_CURRENT_SOURCE_DIR}/../vehicle_work/test/controller_nmpc_real)
else()
  message(STATUS "vehicle_sim: the car's closed loop needs ${vehicle_rostest_cmake}")
endif()
