// A bench node given a parameter of the wrong type must refuse to start:
// exit status 1 and an error naming the parameter, before it loads any
// track (nothing falls back to the default track in silence). Runs the node
// executables (paths compiled in) against the master of this rostest.
#include <string>

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <ros_test_support/node_run.h>

namespace
{
TEST(BenchNodeParameters, WrongTypeIsRefusedWithTheParametersName)
{
  struct Case
  {
    const char* executable;
    const char* argument;
    const char* reason;
  };
  const Case cases[] = {
      {PURSUIT_NODE, "_track_filename:=123", "must be a string, got the integer 123"},
      {PURSUIT_NODE, "_track_filename:=true", "must be a string, got the bool true"},
      {PURSUIT_NODE, "_track_filename:=2.5", "must be a string, got the number 2.5"},
      {BENCH_NODE, "_track_filename:=123", "must be a string, got the integer 123"},
      {BENCH_NODE, "_track_filename:=false", "must be a string, got the bool false"},
      {BENCH_NODE, "_track_filename:=''", "must not be empty"},
      {PURSUIT_NODE, "_record_file:=7", "must be a string, got the integer 7"},
      {BENCH_NODE, "_record_file:=true", "must be a string, got the bool true"},
  };
  for (const Case& c : cases)
  {
    std::string name;
    const ros_test_support::ProgramRun out = ros_test_support::runFreshNode(c.executable, c.argument, &name);
    EXPECT_EQ(out.status, 1) << c.argument << "\n" << out.output;
    const std::string parameter = std::string(c.argument).substr(1, std::string(c.argument).find(":=") - 1);
    EXPECT_NE(out.output.find("parameter /" + name + "/" + parameter + " " + c.reason), std::string::npos)
        << c.argument << "\n"
        << out.output;
    EXPECT_EQ(out.output.find("here right"), std::string::npos) << "no track is loaded: " << out.output;
  }
}
}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "bench_bad_parameters_test");
  ros::NodeHandle nh;
  return RUN_ALL_TESTS();
}
