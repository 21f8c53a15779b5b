# Fault tests of the setups (bad messages, vanishing peers), short enough for
# every test run; the floods and the two-computer runs are behind ./run faults.
# Included from the package's CMakeLists.txt when testing is enabled; paths
# are relative to the package folder.
find_package(rostest REQUIRED)
foreach(fault_test vehicle_faults vehicle_safety_stops bench_faults bench_faults_pursuit sim_faults)
  add_rostest(test/faults/${fault_test}.test)
endforeach()
