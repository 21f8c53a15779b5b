# Included from the package's CMakeLists (corpora in fuzz/corpus/<target>).
find_package(perf_support REQUIRED)
add_fuzz_target(car_model_track_reader ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/track_reader_fuzz.cpp car_model_planner
  INCLUDE_DIRS ${planner_core_TESTING_INCLUDE_DIRS} ${perf_support_INCLUDE_DIRS})
