// mpc_sim_node without a usable track: it says why and ends with status 1
// before asking the simulator for anything. Each case starts the node as a
// process with private parameters on its command line, under this test's
// ROS master, and plays the simulator's reset service to see that it is
// never called.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>

#include <car_model/simulator_reset.h>

namespace
{
int gResetCalls = 0;

bool resetService(car_model::simulator_reset::Request&, car_model::simulator_reset::Response&)
{
  ++gResetCalls;
  return true;
}

// Exit status of the node started with `args`, or -1 when it had not ended
// after `timeout` seconds (it is then stopped) or did not exit normally.
int runNode(const std::vector<std::string>& args, double timeout)
{
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(SIM_NODE_PROGRAM));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0)
  {
    execv(SIM_NODE_PROGRAM, argv.data());
    _exit(127);
  }
  if (pid < 0)
    return -1;
  const ros::WallTime deadline = ros::WallTime::now() + ros::WallDuration(timeout);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0)
  {
    if (ros::WallTime::now() > deadline)
    {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    ros::spinOnce();
    ros::WallDuration(0.01).sleep();
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string writeScratchTrack(const char* content)
{
  char path[] = "/tmp/sim_node_track_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0)
    return "";
  const ssize_t written = write(fd, content, std::char_traits<char>::length(content));
  close(fd);
  return written >= 0 ? path : "";
}

TEST(SimNodeStart, UnusableTrackEndsTheNodeBeforeTheReset)
{
  const std::string single_pair = writeScratchTrack("-432.000,25105.000\n");
  ASSERT_FALSE(single_pair.empty());

  struct Case
  {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
    { "missing track file", { "_track_filename:=/nonexistent/racetrack.txt" } },
    { "track of a single point", { "_track_filename:=" + single_pair } },
    { "track scale 0", { "_track_scale:=0.0" } },
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> args = c.args;
    args.push_back("__name:=controller_mpc_start_test");
    gResetCalls = 0;
    EXPECT_EQ(runNode(args, 30.0), 1) << c.what;
    EXPECT_EQ(gResetCalls, 0) << c.what;
  }
  std::remove(single_pair.c_str());
}
}  // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "test_sim_node_start");
  ros::NodeHandle nh;
  ros::ServiceServer reset_server = nh.advertiseService("simulator_reset", resetService);
  const int result = RUN_ALL_TESTS();
  reset_server.shutdown();
  ros::shutdown();
  return result;
}
