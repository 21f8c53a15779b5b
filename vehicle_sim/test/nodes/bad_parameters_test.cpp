// A simulator node given a parameter out of its range must refuse to start:
// exit status 1 and an error naming the parameter. Runs the node executables
// (paths compiled in) against the master of this rostest.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <ros/ros.h>

namespace
{

struct Outcome
{
  int status = -1;
  std::string output;
};

Outcome runNode(const std::string& command)
{
  Outcome out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return out;
  std::array<char, 512> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
    out.output += buffer.data();
  const int raw = pclose(pipe);
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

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
  int n = 0;
  for (const Case& c : cases)
  {
    // A fresh node name each time, so no private parameter is left over.
    const std::string name = "refusing_node_" + std::to_string(n++);
    const Outcome out = runNode(std::string(c.executable) + " __name:=" + name + " " + c.argument);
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
