// A simulator node given a parameter out of its range must refuse to start:
// exit status 1 and an error naming the parameter. Runs the node executables
// (paths compiled in) against the master of this rostest.
#include <string>

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <ros_test_support/node_run.h>

namespace
{
TEST(BadParameters, NodeRefusesToStartAndNamesTheParameter)
{
  struct Case
  {
    const char* executable;
    const char* argument;
    const char* named;
  };
  const Case cases[] = {
      {BENCH_SIM_NODE, "_rate:=-1", "rate"},
      {CAR_SIM_NODE, "_rate:=5", "rate"},
      {BENCH_SIM_NODE, "_command_timeout:=0", "command_timeout"},
      {VEHICLE_CAR_NODE, "_pose_noise_stddev:=loud", "pose_noise_stddev"},
      {VEHICLE_CAR_NODE, "_noise_seed:=1.5", "noise_seed"},
      {VEHICLE_CAR_NODE, "_speed_lag:=-0.1", "speed_lag"},
      {VEHICLE_CAR_NODE, "_car:=fast", "car"},
      {BENCH_SIM_NODE, "_rear_tyre_D:=0", "rear_tyre_D"},
      {BENCH_SIM_NODE, "_grip:=nan", "grip"},
      {CAR_SIM_NODE, "_initial_x:=1e9", "initial_x"},
  };
  for (const Case& c : cases)
  {
    std::string name;
    const ros_test_support::ProgramRun out = ros_test_support::runFreshNode(c.executable, c.argument, &name);
    EXPECT_EQ(out.status, 1) << c.argument << "\n" << out.output;
    EXPECT_NE(out.output.find(std::string("/") + name + "/" + c.named), std::string::npos) << c.argument << "\n"
                                                                                           << out.output;
  }
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "bad_parameters_test");
  ros::NodeHandle nh;
  return RUN_ALL_TESTS();
}
