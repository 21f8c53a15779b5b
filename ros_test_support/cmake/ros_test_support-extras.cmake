# add_rostest_in_own_home(TARGET LAUNCH_FILE SOURCES...), LAUNCH_FILE relative
# to the calling package.
#
# Like add_rostest_gtest, but the rostest runs with a ROS_HOME of its own,
# emptied before each run. The nodes of a launch file start in ROS_HOME, so
# the files they write there (rec1.txt, the planner's cur.txt and xy.txt, the
# exit probe's reports) belong to this test alone, and the gtest node, which
# starts there too, reads them by their plain names. The gtest node gets the
# headers of ros_test_support (spin.h, node_log.h).
function(add_rostest_in_own_home target launch_file)
  add_executable(${target} EXCLUDE_FROM_ALL ${ARGN})
  target_include_directories(${target} PRIVATE ${GTEST_INCLUDE_DIRS} ${ros_test_support_INCLUDE_DIRS})
  target_link_libraries(${target} ${GTEST_LIBRARIES} ${catkin_LIBRARIES})
  if(TARGET tests)
    add_dependencies(tests ${target})
  endif()
  set(launch ${PROJECT_SOURCE_DIR}/${launch_file})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${launch})
  string(REPLACE "/" "_" name ${rel})
  get_filename_component(name ${name} NAME_WE)
  set(home ${CMAKE_CURRENT_BINARY_DIR}/ros_home/${name})
  set(cmd "rm -rf ${home} && mkdir -p ${home} && env ROS_HOME=${home} ${PYTHON_EXECUTABLE} /usr/bin/rostest --pkgdir=${PROJECT_SOURCE_DIR} --package=${PROJECT_NAME} --results-filename ${name}.xml --results-base-dir \"${CATKIN_TEST_RESULTS_DIR}\" ${launch}")
  catkin_run_tests_target("rostest" ${name} "rostest-${name}.xml" COMMAND ${cmd} DEPENDENCIES ${target})
endfunction()
