# Closed-loop study of the on-vehicle tick at simulated time (until the
# shared loop lands), with the status and relay ticks. vehicle_sim's car
# model is compiled from its package's sources: vehicle_sim depends on this
# package.
find_package(brisko_status REQUIRED)
find_package(control_deliver REQUIRED)
set(tracking_dir ${PROJECT_SOURCE_DIR}/test/tracking)
set(sim_dir ${PROJECT_SOURCE_DIR}/../vehicle_sim)
add_library(vehicle_work_lap_study STATIC ${tracking_dir}/lap_study.cpp
  ${sim_dir}/src/model/tyre.cpp ${sim_dir}/src/model/actuator.cpp ${sim_dir}/src/model/dynamic_car.cpp
  ${sim_dir}/src/model/pose_noise.cpp)
target_include_directories(vehicle_work_lap_study PUBLIC ${tracking_dir} ${PROJECT_SOURCE_DIR}/src/controller_nmpc_real
  ${sim_dir}/include ${brisko_status_INCLUDE_DIRS} ${control_deliver_INCLUDE_DIRS} ${PROJECT_SOURCE_DIR}/include
  ${catkin_INCLUDE_DIRS})
target_link_libraries(vehicle_work_lap_study vehicle_work_vehicle_tick ${brisko_status_LIBRARIES}
  ${control_deliver_LIBRARIES})
add_executable(lap_study ${tracking_dir}/lap_study_main.cpp)
target_link_libraries(lap_study vehicle_work_lap_study)
target_compile_definitions(lap_study PRIVATE TRACKS_DIR="${tracking_dir}/tracks"
  VEHICLE_TRACKS_DIR="${PROJECT_SOURCE_DIR}/tracks")

catkin_add_gtest(vehicle_work_tracking_closed_loop_test ${tracking_dir}/tracking_closed_loop_test.cpp)
if(TARGET vehicle_work_tracking_closed_loop_test)
  target_link_libraries(vehicle_work_tracking_closed_loop_test vehicle_work_lap_study gtest_main)
  target_compile_definitions(vehicle_work_tracking_closed_loop_test PRIVATE TRACKS_DIR="${tracking_dir}/tracks"
    VEHICLE_TRACKS_DIR="${PROJECT_SOURCE_DIR}/tracks")
endif()
