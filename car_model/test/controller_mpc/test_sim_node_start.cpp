// mpc_sim_node without a usable track or with a refused parameter: it says
// why and ends with status 1 before asking the simulator for anything. Each case starts the node as a
// process with private parameters on its command line, under this test's
// ROS master, and plays the simulator's reset service to see that it is
// never called.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>

#include <car_model/simulator_reset.h>

namespace
{
int gResetCalls = 0;
int gRefusals = 0;  // calls to refuse before accepting

bool resetService(car_model::simulator_reset::Request&, car_model::simulator_reset::Response&)
{
  ++gResetCalls;
  return gResetCalls > gRefusals;
}

// Exit status of the node started with `args`, or -1 when it had not ended
// after `timeout` seconds (it is then stopped) or did not exit normally. Its
// standard error and standard output go to the file `err_path`.
int runNode(const std::vector<std::string>& args, double timeout, const std::string& err_path)
{
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(SIM_NODE_PROGRAM));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0)
  {
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0)
    {
      dup2(err, 2);
      dup2(err, 1);
    }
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

std::string readFile(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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
    std::string said;  // a piece of the node's error output
  };
  const std::string param = "parameter /controller_mpc_start_test/";
  const Case cases[] = {
      {"missing track file", {"_track_filename:=/nonexistent/racetrack.txt"}, "/nonexistent/racetrack.txt"},
      {"track of a single point", {"_track_filename:=" + single_pair}, single_pair},
      {"track scale 0", {"_track_scale:=0.0"}, param + "track_scale must not be 0"},
      // Wrong types are refused, not replaced by the defaults.
      {"track scale text", {"_track_scale:=abc"}, param + "track_scale must be a number, got the string \"abc\""},
      {"track scale bool", {"_track_scale:=true"}, param + "track_scale must be a number, got the bool true"},
      {"track scale nan", {"_track_scale:=nan"}, param + "track_scale must be a finite number"},
      {"track file digits", {"_track_filename:=123"}, param + "track_filename must be a string, got the integer"},
      {"track file bool", {"_track_filename:=true"}, param + "track_filename must be a string, got the bool"},
  };
  const std::string err_path = "/tmp/sim_node_start_" + std::to_string(getpid()) + ".stderr";
  for (const Case& c : cases)
  {
    std::vector<std::string> args = c.args;
    args.push_back("__name:=controller_mpc_start_test");
    gResetCalls = 0;
    EXPECT_EQ(runNode(args, 30.0, err_path), 1) << c.what;
    EXPECT_EQ(gResetCalls, 0) << c.what;
    const std::string err = readFile(err_path);
    EXPECT_NE(err.find(c.said), std::string::npos) << c.what << ": " << err;
  }
  std::remove(err_path.c_str());
  std::remove(single_pair.c_str());
}

// Every constant is a private parameter with the same checks: a refused one
// is named and ends the node before the reset. Private parameters given on
// the command line stay on the parameter server, so each case runs under a
// node name of its own.
TEST(SimNodeStart, RefusedParameterEndsTheNodeNamingIt)
{
  struct Case
  {
    const char* arg;
    const char* said;  // follows "parameter /<node>/"
  };
  const Case cases[] = {
      {"_pred_horizon:=0", "pred_horizon must lie within [1, 100], got 0"},
      {"_dt:=abc", "dt must be a number, got the string \"abc\""},
      {"_w_angle:=nan", "w_angle must be a finite number, got nan"},
      {"_solver_verbose:=1", "solver_verbose must be true or false, got the integer 1"},
  };
  const std::string err_path = "/tmp/sim_node_param_" + std::to_string(getpid()) + ".stderr";
  int run = 0;
  for (const Case& c : cases)
  {
    const std::string node = "controller_mpc_param_test_" + std::to_string(run++);
    gResetCalls = 0;
    EXPECT_EQ(runNode({c.arg, "__name:=" + node}, 30.0, err_path), 1) << c.arg;
    EXPECT_EQ(gResetCalls, 0) << c.arg;
    const std::string err = readFile(err_path);
    EXPECT_NE(err.find("parameter /" + node + "/" + c.said), std::string::npos) << c.arg << ": " << err;
  }
  std::remove(err_path.c_str());
}

// The parameters set away from their defaults are said once at start, in one
// line with their defaults (here before the missing track ends the node).
TEST(SimNodeStart, ParametersAwayFromTheirDefaultsAreLoggedOnce)
{
  const std::string err_path = "/tmp/sim_node_changed_" + std::to_string(getpid()) + ".stderr";
  const std::string node = "controller_mpc_changed_test";
  EXPECT_EQ(runNode({"_w_angle:=0.5", "_solver_verbose:=false", "_pred_horizon:=40",
                     "_track_filename:=/nonexistent/racetrack.txt", "__name:=" + node},
                    30.0, err_path),
            1);
  const std::string out = readFile(err_path);
  const std::string line =
      "parameters not at their defaults: /" + node + "/track_filename = \"/nonexistent/racetrack.txt\" (default \"";
  const std::string rest =
      "/" + node + "/w_angle = 0.5 (default 0.1), /" + node + "/solver_verbose = false (default true)";
  const std::size_t at = out.find(line);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("parameters not at their defaults", at + 1), std::string::npos) << "said twice: " << out;
  EXPECT_NE(out.find(rest, at), std::string::npos) << out;
  EXPECT_EQ(out.find(node + "/pred_horizon"), std::string::npos) << "set to its default, not listed: " << out;
  std::remove(err_path.c_str());
}

// A simulator that refuses the start pose: each refusal is reported with the
// pose, and after ten the node gives up with status 1 instead of waiting for
// ever; one that refuses a few times and then accepts lets the node run on.
TEST(SimNodeStart, RefusedResetIsRetriedAndGivenUpAfterTen)
{
  const std::string err_path = "/tmp/sim_node_refused_" + std::to_string(getpid()) + ".stderr";
  struct Case
  {
    int refusals;
    int status;  // -1: still running when stopped
    int calls;
    const char* said;
  };
  const Case cases[] = {
      {1000, 1, 10, "Giving up after 10 refused resets: the simulator does not take the start pose ("},
      {3, -1, 4, "(refusal 3 of 10; the simulator's log says why)"},
  };
  for (const Case& c : cases)
  {
    gRefusals = c.refusals;
    gResetCalls = 0;
    EXPECT_EQ(runNode({"__name:=controller_mpc_refused_test"}, c.status == 1 ? 30.0 : 6.0, err_path), c.status);
    EXPECT_EQ(gResetCalls, c.calls);
    const std::string err = readFile(err_path);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_NE(err.find("The simulator refused to place the car at the start pose"), std::string::npos) << err;
  }
  gRefusals = 0;
  std::remove(err_path.c_str());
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
