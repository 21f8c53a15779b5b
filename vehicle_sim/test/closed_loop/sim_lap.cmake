# The simulator setup's lap at simulated time: the simulator MPC node's tick
# and the kinematic car model stepped together in one process, no ROS
# master. Included from the package's CMakeLists.txt when testing is enabled.
# car_model_sim_control brings the tick's own include folder (sim_tick.h).
find_package(perf_support REQUIRED)
catkin_add_gtest(sim_lap_simulated_time_test test/closed_loop/sim_lap_simulated_time.cpp)
target_include_directories(sim_lap_simulated_time_test PRIVATE ${perf_support_INCLUDE_DIRS})
target_link_libraries(sim_lap_simulated_time_test car_model_sim_control vehicle_sim_model gtest_main)
target_compile_definitions(sim_lap_simulated_time_test PRIVATE SHIPPED_TRACK="${car_model_SOURCE_DIR}/tracks/racetrack01.txt")
if(SANITIZE)  # about twenty times slower there: the stretch across the track's join only
  target_compile_definitions(sim_lap_simulated_time_test PRIVATE LAP_ACROSS_THE_JOIN_ONLY)
endif()
