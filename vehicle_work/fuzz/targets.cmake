# Included from the package's CMakeLists (corpora in fuzz/corpus/<target>).
add_fuzz_target(vehicle_work_track_reader ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/track_reader_fuzz.cpp vehicle_work_planner)
