# Node tests of the on-vehicle node (included by src/controller_nmpc_real).
# Each runs with a ROS_HOME of its own (add_rostest_in_own_home), so the
# files the nodes write in their working directory belong to that test alone.
find_package(rostest REQUIRED)
find_package(rosgraph_msgs REQUIRED)
find_package(ros_test_support REQUIRED)

add_rostest_in_own_home(vehicle_node_rostest test/controller_nmpc_real/vehicle_node.test
                  ${real_test_dir}/vehicle_node_rostest.cpp)
target_include_directories(vehicle_node_rostest PRIVATE ${rosgraph_msgs_INCLUDE_DIRS})
target_link_libraries(vehicle_node_rostest vehicle_work_planner)
target_compile_definitions(vehicle_node_rostest PRIVATE NMPC_VEHICLE_NODE_BINARY="$<TARGET_FILE:nmpc_vehicle_node>")
add_dependencies(vehicle_node_rostest nmpc_vehicle_node)

add_rostest_in_own_home(vehicle_self_driving_rostest test/controller_nmpc_real/vehicle_self_driving.test
                  ${real_test_dir}/vehicle_self_driving_rostest.cpp)
target_include_directories(vehicle_self_driving_rostest PRIVATE ${rosgraph_msgs_INCLUDE_DIRS})
add_dependencies(vehicle_self_driving_rostest nmpc_vehicle_node)

add_rostest_in_own_home(vehicle_additions_rostest test/controller_nmpc_real/vehicle_additions.test
                        ${real_test_dir}/vehicle_additions_rostest.cpp)
target_include_directories(vehicle_additions_rostest PRIVATE ${rosgraph_msgs_INCLUDE_DIRS})
add_dependencies(vehicle_additions_rostest nmpc_vehicle_node ${catkin_EXPORTED_TARGETS})

# Runtime tuning through dynamic_reconfigure (a Python test node).
add_rostest(${real_test_dir}/vehicle_tuning.test DEPENDENCIES nmpc_vehicle_node)

# The racing profile's topics: the latched speed profile, the record's racing figures.
add_rostest_in_own_home(vehicle_racing_rostest test/controller_nmpc_real/vehicle_racing.test
                        ${real_test_dir}/vehicle_racing_rostest.cpp)
add_dependencies(vehicle_racing_rostest nmpc_vehicle_node ${catkin_EXPORTED_TARGETS})
# Tuning that refuses out-of-range values, the parameters written back and
# the warning on a misspelt name (a Python test node).
add_rostest(${real_test_dir}/vehicle_tuning_refusals.test DEPENDENCIES nmpc_vehicle_node)

# The pose timeout at simulated time: one pose topic silent, the clock jumped back.
add_rostest_in_own_home(vehicle_pose_clock_rostest test/controller_nmpc_real/vehicle_pose_clock.test
                        ${real_test_dir}/vehicle_pose_clock_rostest.cpp)
target_include_directories(vehicle_pose_clock_rostest PRIVATE ${rosgraph_msgs_INCLUDE_DIRS})
add_dependencies(vehicle_pose_clock_rostest nmpc_vehicle_node ${catkin_EXPORTED_TARGETS})
