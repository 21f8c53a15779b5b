# The simulator setup's lap at simulated time: the simulator MPC node's tick
# and the kinematic car model stepped together in one process, no ROS
# master. Included from the package's CMakeLists.txt when testing is enabled.
if(TARGET car_model_sim_control)
  catkin_add_gtest(sim_lap_simulated_time_test test/closed_loop/sim_lap_simulated_time.cpp)
  if(TARGET sim_lap_simulated_time_test)
    target_include_directories(sim_lap_simulated_time_test PRIVATE
      ${CMAKE_CURRENT_SOURCE_DIR}/../car_model/src/controller_mpc/controller_mpc)
    target_link_libraries(sim_lap_simulated_time_test car_model_sim_control vehicle_sim_model gtest_main)
    target_compile_definitions(sim_lap_simulated_time_test PRIVATE
      SHIPPED_TRACK="${CMAKE_CURRENT_SOURCE_DIR}/../car_model/tracks/racetrack01.txt")
    if(SANITIZE)  # about twenty times slower there: the stretch across the track's join only
      target_compile_definitions(sim_lap_simulated_time_test PRIVATE LAP_ACROSS_THE_JOIN_ONLY)
    endif()
  endif()
else()
  message(STATUS "vehicle_sim: the simulated-time lap needs car_model's car_model_sim_control")
endif()
