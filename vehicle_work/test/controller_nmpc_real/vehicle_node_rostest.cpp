// The on-vehicle node as a launch file starts it, on its shipped track, with
// no pose source and no feedback: its topics, its log line and its check of
// the speed feedback. And the same program started without a usable track.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <geometry_msgs/TwistStamped.h>
#include <gtest/gtest.h>
#include <nav_msgs/Path.h>
#include <ros/ros.h>
#include <std_msgs/String.h>

#include <vehicle_work/path_planner.h>

#include <ros_test_support/vehicle_node.h>

// POSIX leaves it to the program to declare this; runNode copies the environment from it.
extern char** environ;

namespace
{
// The track the launched node drives on, taken from the first argument in main.
std::string gTrackFile;
std::string gPackagePath;  // the test's own ROS_PACKAGE_PATH

// Keeps the newest message and a running count. A test notes the count and waits for it to rise to
// be sure that it looks at a message sent after that point.
template <class M>
struct Latest
{
  void on(const typename M::ConstPtr& m)
  {
    last = *m;
    ++count;
  }
  M last;
  size_t count = 0;
};

class VehicleNode : public ::testing::Test
{
protected:
  // Runs once before the tests of this suite, which then share the connections and whatever has
  // been received.
  static void SetUpTestSuite()
  {
    nh_ = new ros::NodeHandle;
    rosout_.start(*nh_, "/controller_nmpc");
    ref_sub_ = nh_->subscribe("/ref_road", 5, &Latest<nav_msgs::Path>::on, &ref_road_);
    log_sub_ = nh_->subscribe("/vehicle_state", 100, &Latest<std_msgs::String>::on, &log_line_);
    cmd_sub_ = nh_->subscribe("/desired_status", 1000, &VehicleNode::onCommand);
    speed_pub_ = nh_->advertise<geometry_msgs::TwistStamped>("/vehicle_speed", 10);
    // The wait includes the node's subscription to the speed topic: a value published before the
    // connection stands would be lost, and the feedback test would wait for a warning in vain.
    ASSERT_TRUE(NodeTest::spinUntil(
        [] { return ref_road_.count > 0 && log_line_.count > 0 && speed_pub_.getNumSubscribers() > 0; }, 60.0))
        << "the node did not start ticking";
  }

  static void onCommand(const geometry_msgs::TwistStamped::ConstPtr& m) { commands_.push_back(*m); }

  // Just linear.x is set; the stamp and the other fields stay zero.
  static void sendSpeed(double v)
  {
    geometry_msgs::TwistStamped m;
    m.twist.linear.x = v;
    speed_pub_.publish(m);
  }

  // The handles are static: release them while roscpp still stands, not in
  // the exit handlers after its own statics are gone.
  static void TearDownTestSuite()
  {
    // The list holds pointers so that the static handles themselves are shut down, not copies of
    // them.
    for (ros::Subscriber* s : {&ref_sub_, &log_sub_, &cmd_sub_})
      s->shutdown();
    speed_pub_.shutdown();
    rosout_.stop();
  }

  static ros::NodeHandle* nh_;
  static NodeTest::NodeLog rosout_;
  static Latest<nav_msgs::Path> ref_road_;
  static Latest<std_msgs::String> log_line_;
  static std::vector<geometry_msgs::TwistStamped> commands_;
  static ros::Subscriber ref_sub_, log_sub_, cmd_sub_;
  static ros::Publisher speed_pub_;
};

ros::NodeHandle* VehicleNode::nh_ = nullptr;
NodeTest::NodeLog VehicleNode::rosout_;
Latest<nav_msgs::Path> VehicleNode::ref_road_;
Latest<std_msgs::String> VehicleNode::log_line_;
std::vector<geometry_msgs::TwistStamped> VehicleNode::commands_;
ros::Subscriber VehicleNode::ref_sub_, VehicleNode::log_sub_, VehicleNode::cmd_sub_;
ros::Publisher VehicleNode::speed_pub_;

TEST_F(VehicleNode, RefRoadHoldsOnePosePerKnotInFrameMap)
{
  PathPlanner::Planner planner;
  // The test loads the same track with the same planner class, so the expected knots come from the
  // file and not from numbers written down here.
  ASSERT_TRUE(planner.loadPath(gTrackFile, 1.0));
  const nav_msgs::Path& road = ref_road_.last;
  EXPECT_EQ(road.header.frame_id, "map");
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(road.poses.size(), planner.knot_x_.size());
  ASSERT_GT(road.poses.size(), 200u) << "the point selection keeps about 200 points of test_c.txt";
  for (size_t i = 0; i < road.poses.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(road.poses[i].header.frame_id, "map");
    EXPECT_NEAR(road.poses[i].pose.position.x, planner.knot_x_[i], 1e-9);
    EXPECT_NEAR(road.poses[i].pose.position.y, planner.knot_y_[i], 1e-9);
    EXPECT_EQ(road.poses[i].pose.position.z, 0.0);
    EXPECT_EQ(road.poses[i].pose.orientation.w, 0.0);
  }
  // The same message every tick.
  const size_t seen = ref_road_.count;
  ASSERT_TRUE(NodeTest::spinUntil([seen] { return ref_road_.count > seen + 5; }, 5.0));
  EXPECT_EQ(ref_road_.last.poses.size(), road.poses.size());
  EXPECT_EQ(ref_road_.last.header.stamp, road.header.stamp);
}

TEST_F(VehicleNode, LogLineStartsWithACommaAndHoldsEighteenNumbers)
{
  // Waits for a line newer than those already received, so the check sees a running tick and not
  // what the setup left behind.
  const size_t seen = log_line_.count;
  ASSERT_TRUE(NodeTest::spinUntil([seen] { return log_line_.count > seen; }, 5.0));
  const std::string line = log_line_.last.data;
  std::vector<double> v;
  ASSERT_TRUE(NodeTest::parseLogLine(line, &v)) << line;
  ASSERT_EQ(v.size(), 18u) << line;
  for (double x : v)
    EXPECT_TRUE(std::isfinite(x)) << line;
  // An exact comparison works here because the column is parsed back from the printed text "0.6".
  EXPECT_EQ(v[6], 0.6) << "model speed v_target";
  // Equal to its own floor means a whole number; the count travels as a double like the other
  // columns.
  EXPECT_EQ(v[12], std::floor(v[12])) << "reject count";
  // Zero is allowed, as a short step can take less than the clock resolves. The message counts
  // columns from 1, so index 15 is column 16.
  for (int i = 15; i < 18; ++i)
    EXPECT_GE(v[i], 0.0) << "processor time, column " << i + 1;
}

TEST_F(VehicleNode, AbnormalSpeedFeedbackIsWarnedAndReplaced)
{
  struct Case
  {
    double value;
    const char* warning;  // nullptr: accepted silently
  } cases[] = {
      {5.0, nullptr},
      {0.0, nullptr},
      {5.5, "Abnormal speed feedback: 5.500000"},
      {-0.1, "Abnormal speed feedback: -0.100000"},
      {std::numeric_limits<double>::quiet_NaN(), "Abnormal speed feedback: nan"},
      {std::numeric_limits<double>::infinity(), "Abnormal speed feedback: inf"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.value);
    // Drops the warnings of the case before, so that the count below belongs to this value alone.
    rosout_.clear();
    sendSpeed(c.value);
    if (c.warning)
    {
      // One value sent must give one warning. The expected texts carry six decimals, as %f prints
      // them, so 5.5 reads 5.500000.
      EXPECT_TRUE(NodeTest::spinUntil([&] { return rosout_.count(c.warning, rosgraph_msgs::Log::WARN) == 1; }, 5.0));
    }
    else
    {
      // That no warning comes can only be shown by waiting; half a second gives the node time to
      // take the value in.
      NodeTest::spinFor(0.5);
      EXPECT_EQ(rosout_.count("Abnormal speed feedback", rosgraph_msgs::Log::WARN), 0);
    }
  }
  // Whatever came, the commands stay finite.
  commands_.clear();
  NodeTest::spinFor(0.5);
  // Without a command the loop would pass having checked nothing.
  ASSERT_FALSE(commands_.empty());
  for (const auto& cmd : commands_)
  {
    EXPECT_TRUE(std::isfinite(cmd.twist.linear.x));
    EXPECT_TRUE(std::isfinite(cmd.twist.angular.x));
  }
}

// Declared ahead because runWithTrack calls it. The default arguments stand here and may not be
// repeated at the definition.
int runNode(const std::string& package_path, std::string* err, const std::vector<std::string>& args = {},
            const std::string& name = "controller_nmpc_without_track");

// Runs the node program with a package path whose vehicle_work holds
// `track` as tracks/test_c.txt (no file when track is null); returns its exit
// status and what it wrote on standard error.
int runWithTrack(const char* track, std::string* err)
{
  // mkdtemp writes the unique name over the six X, so this must be a writable array and not a
  // pointer to a literal.
  char dir_template[] = "/tmp/vehicle_node_track_XXXXXX";
  const std::string root = mkdtemp(dir_template);
  const std::string pkg = root + "/vehicle_work";
  mkdir(pkg.c_str(), 0755);
  // The package search recognises a directory by its package.xml. The unnamed stream closes at the
  // end of the statement, so the text is on disk before the node starts.
  std::ofstream(pkg + "/package.xml") << "<?xml version=\"1.0\"?>\n<package format=\"2\"><name>vehicle_work</name>"
                                         "<version>0.0.0</version><description>test</description>"
                                         "<maintainer email=\"t@example.com\">t</maintainer><license>BSD</license>"
                                         "<buildtool_depend>catkin</buildtool_depend></package>\n";
  // Null and the empty string are different cases: no file at all against a file that holds
  // nothing.
  if (track)
  {
    mkdir((pkg + "/tracks").c_str(), 0755);
    std::ofstream(pkg + "/tracks/test_c.txt") << track;
  }
  const int status = runNode(root, err);
  // Removed from the inside out, since rmdir takes only empty directories. When no track was
  // written the first two calls fail, and their results are ignored.
  unlink((pkg + "/tracks/test_c.txt").c_str());
  rmdir((pkg + "/tracks").c_str());
  unlink((pkg + "/package.xml").c_str());
  rmdir(pkg.c_str());
  rmdir(root.c_str());
  return status;
}

// The node program with ROS_PACKAGE_PATH = package_path, under another node
// name than the one the launch file started, with the extra command-line
// arguments args; *err collects its standard error and standard output.
// Private parameters given as arguments stay on the parameter server: a run
// that sets some takes a name of its own.
int runNode(const std::string& package_path, std::string* err, const std::vector<std::string>& args,
            const std::string& name)
{
  // Copies the environment without its ROS_PACKAGE_PATH. Searching with rfind from position 0
  // matches only at the start, so a variable that merely mentions the name is kept.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ROS_PACKAGE_PATH=", 0) != 0)
      env_strings.push_back(*e);
  env_strings.push_back("ROS_PACKAGE_PATH=" + package_path);
  // The pointers are taken once the list of strings is complete: a later push_back could move the
  // strings and leave them dangling.
  std::vector<char*> envp;
  for (auto& s : env_strings)
    envp.push_back(&s[0]);
  envp.push_back(nullptr);
  std::string prog = NMPC_VEHICLE_NODE_BINARY;
  // A name of its own is needed because the ROS master shuts down a running node when another
  // registers under the same name.
  std::string rename = "__name:=" + name;
  // A copy, because argv needs writable characters and args is const; it has to live until the
  // spawn.
  std::vector<std::string> arg_strings = args;
  std::vector<char*> argv{&prog[0], &rename[0]};
  for (auto& a : arg_strings)
    argv.push_back(&a[0]);
  // posix_spawn finds the end of both lists by a null pointer.
  argv.push_back(nullptr);

  int pipe_fd[2];
  if (pipe(pipe_fd) != 0)
    return -2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error and standard output go into the same pipe, so *err holds both in the order they
  // were written.
  posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 2);
  posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
  pid_t pid;
  // Returns an error number instead of setting errno; the program is taken by its path, not looked
  // up in PATH.
  const int spawned = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies of the write end. While the parent kept this one open, the pipe
  // would never report its end.
  close(pipe_fd[1]);
  if (spawned != 0)
  {
    close(pipe_fd[0]);
    return -2;
  }
  // An empty pipe now makes read return at once, so the loop gets on to check for the child's end
  // and the deadline.
  fcntl(pipe_fd[0], F_SETFL, O_NONBLOCK);
  int status = 0;
  // Wall time, so the limit also holds when ROS runs on simulated time.
  const ros::WallTime end = ros::WallTime::now() + ros::WallDuration(30.0);
  bool ended = false;
  char buf[4096];
  while (!ended)
  {
    ssize_t n;
    // Emptied on each pass: a pipe holds a limited amount, and a child that fills it would block
    // in its write and never exit.
    while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0)
      err->append(buf, n);
    // With WNOHANG the call returns 0 while the child runs and its pid once it has ended, which
    // also collects its status.
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended && ros::WallTime::now() > end)
    {
      // SIGKILL cannot be caught, so the blocking wait after it returns soon and leaves no zombie.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(pipe_fd[0]);
      return -3;
    }
    ros::WallDuration(0.01).sleep();
  }
  ssize_t n;
  // Collects what the child wrote between the last read and its exit, often the very error message
  // a test looks for.
  while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0)
    err->append(buf, n);
  close(pipe_fd[0]);
  // The negative results cannot be taken for an exit status, which lies in 0 to 255: -2 is not
  // started, -3 out of time, -4 ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -4;
}

TEST(VehicleNodeWithoutTrack, SaysWhyAndExitsNonZero)
{
  struct Case
  {
    const char* what;
    const char* track;
    const char* error;
  } cases[] = {
      {"no track file", nullptr, "Cannot read track file "},
      {"empty track file", "", "holds no point pair"},
      {"text after two pairs", "1 2\n3 4\nthree five\n", "holds something other than number pairs"},
      // Read, but refused: the node says why, not that it cannot read it.
      {"a header line", "x y\n1 2\n3 4\n", "holds something other than number pairs: pair 1"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "1 2\n3 4\n",
       "pair 1 is not a finite number"},
      {"a point at 1e308", "1 2\n3 4\n1e308 1e308\n",
       "holds coordinates so large (at this scale) that the track through them is not finite"},
      {"a single point", "2 3\n", "a track of no length: all its 1 points lie at (2, 3)"},
      {"many points at one place", "2 3\n2 3\n2 3\n2 3\n2 3\n2 3\n", "a track of no length: all its 6 points"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::string err;
    // Exactly 1, so a crash (-4), a timeout (-3) or a failed start (-2) does not pass for an
    // orderly refusal.
    EXPECT_EQ(runWithTrack(c.track, &err), 1) << err;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_NE(err.find("/vehicle_work/tracks/test_c.txt"), std::string::npos) << "names the file: " << err;
    if (c.track != nullptr)
    {
      // With a file in place the complaint must be about its content; "Cannot read" would send the
      // user looking for a missing file.
      EXPECT_EQ(err.find("Cannot read"), std::string::npos) << "the file was read: " << err;
    }
  }
}
// A refused parameter ends the node before anything else, naming it.
TEST(VehicleNodeParameters, RefusedValueEndsTheNodeNamingTheParameter)
{
  struct Case
  {
    const char* arg;
    const char* name;
  } cases[] = {{"_pred_horizon:=0", "pred_horizon"},
               {"_dt:=abc", "dt"},
               {"_w_steer:=-1.0", "w_steer"},
               {"_zero_order_hold:=1", "zero_order_hold"},
               {"_track_filename:=''", "track_filename"}};
  // Numbers the runs so that each has its own parameter namespace; otherwise the refused
  // pred_horizon of run 0 would still be set in run 1.
  int run = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.arg);
    std::string out;
    const std::string node = "controller_nmpc_bad_parameter_" + std::to_string(run++);
    // The test's own package path is passed on, so the shipped package is found and the refusal
    // comes from the parameter.
    EXPECT_EQ(runNode(gPackagePath, &out, {c.arg}, node), 1) << out;
    // Looks for the full name, such as controller_nmpc_bad_parameter_1/dt for the second case.
    EXPECT_NE(out.find(node + "/" + c.name), std::string::npos) << out;
  }
}

// The parameters away from their defaults are logged once at start, and
// track_filename replaces the built-in track.
TEST(VehicleNodeParameters, ChangedParametersAreLoggedAndTheTrackFileIsUsed)
{
  std::string out;
  // The missing track serves two ends: its name in the error proves that the parameter was used,
  // and the failure ends the node, which would otherwise run into the 30 s limit.
  EXPECT_EQ(runNode(gPackagePath, &out, {"_w_steer:=50.0", "_track_filename:=/nonexistent/track.txt"},
                    "controller_nmpc_changed_parameters"),
            1)
      << out;
  EXPECT_NE(out.find("parameters not at their defaults:"), std::string::npos) << out;
  EXPECT_NE(out.find("w_steer = 50 (default 5000)"), std::string::npos) << out;
  EXPECT_NE(out.find("Cannot read track file /nonexistent/track.txt"), std::string::npos) << out;
}
}  // namespace

int main(int argc, char** argv)
{
  // Both calls remove the arguments they know, such as --gtest_output and __name:=, so the track
  // file is argv[1] only after them.
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "vehicle_node_test");
  if (argc > 1)
    gTrackFile = argv[1];
  // getenv returns null for an unset variable, and a string must not be built from that; the path
  // then stays empty.
  if (const char* path = std::getenv("ROS_PACKAGE_PATH"))
    gPackagePath = path;
  return RUN_ALL_TESTS();
}
