# Closed loop of the bench setup: the simulator bench, pursuit_node and
# nmpc_bench_node as bench.launch starts them on test_c.txt; and the same
# bench driven by the pure-pursuit node alone. Included from the package's
# CMakeLists.txt when testing is enabled. Each rostest runs with a ROS_HOME
# of its own (add_rostest_in_own_home of ros_test_support), so the nodes'
# files (rec1.txt, cur.txt, xy.txt) stay apart from other tests'.
find_package(rostest REQUIRED)
find_package(roslib REQUIRED)
find_package(rosgraph_msgs REQUIRED)
find_package(ros_test_support REQUIRED)
foreach(mode nmpc pursuit)
  add_rostest_in_own_home(bench_closed_loop_${mode}_test test/closed_loop/bench_closed_loop_${mode}.test
                          test/closed_loop/bench_closed_loop.cpp test/closed_loop/bench_track_distance.cpp)
  # ros_test_support/bench_nodes.h: helpers shared with the bench nodes' own tests.
  target_include_directories(bench_closed_loop_${mode}_test PRIVATE ${roslib_INCLUDE_DIRS}
                             ${rosgraph_msgs_INCLUDE_DIRS})
  target_link_libraries(bench_closed_loop_${mode}_test ${roslib_LIBRARIES})
endforeach()
