// planner_selfcheck run as a user runs it: a process started in a scratch
// folder, its report read from standard error, its data file from the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
const char kDataFile[] = "__test_path_data.txt";

struct RunResult
{
  int exit_status = -1;  // -1 when the program did not exit normally
  std::vector<std::string> stderr_lines;
};

std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> splitLines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Runs the program with no arguments in `folder`; standard output and
// standard error are kept in files beside the folder.
RunResult runSelfcheck(const std::string& folder)
{
  const std::string err_path = folder + ".stderr";
  const std::string out_path = folder + ".stdout";
  RunResult result;
  const pid_t pid = fork();
  if (pid == 0)
  {
    const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err_fd < 0 || out_fd < 0 || chdir(folder.c_str()) != 0)
      _exit(127);
    dup2(err_fd, STDERR_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    execl(SELFCHECK_PROGRAM, SELFCHECK_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  result.stderr_lines = splitLines(readFile(err_path));
  return result;
}

class SelfcheckProgram : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/selfcheck_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override
  {
    if (!folder_.empty())
      std::system(("rm -rf '" + folder_ + "' '" + folder_ + ".stderr' '" + folder_ + ".stdout'").c_str());
  }
  std::string dataPath() const { return folder_ + "/" + kDataFile; }

  std::string folder_;
};

// The report of a successful run, line by line, in order; the numbers vary.
const char* const kSuccessReport[] = {
    R"(\[INFO\] Testing planner\.\.\.)",
    R"(\[INFO\] Writing test data to __test_path_data\.txt)",
    R"(PathPlanner Tests begin\.)",
    R"(\[OK\] Spline length, [0-9]+\.[0-9]{6} msec/call\.)",
    R"(\[OK\] Spline point, max error = [0-9]+\.[0-9]{6}, [0-9]+\.[0-9]{6} msec/call\.)",
    R"(\[OK\] Point with distance, max error = [0-9]+\.[0-9]{6}, [0-9]+\.[0-9]{6} msec/call\.)",
    R"(\[PASS\] Planner)",
    R"(\[INFO\] Testing QP\.\.\.)",
    R"(\[PASS\] QP)",
};

void expectSuccessReport(const RunResult& run)
{
  EXPECT_EQ(run.exit_status, 0);
  const std::size_t expected = sizeof(kSuccessReport) / sizeof(kSuccessReport[0]);
  ASSERT_EQ(run.stderr_lines.size(), expected);
  for (std::size_t i = 0; i < expected; ++i)
    EXPECT_TRUE(std::regex_match(run.stderr_lines[i], std::regex(kSuccessReport[i])))
        << "line " << i << ": \"" << run.stderr_lines[i] << "\"";
}

TEST_F(SelfcheckProgram, PassesAndReportsInOrder)
{
  const RunResult run = runSelfcheck(folder_);
  expectSuccessReport(run);

  // The data file is the built-in track: 1136 bytes, no line break after the
  // last line, otherwise byte for byte the shipped racetrack01.txt.
  const std::string data = readFile(dataPath());
  EXPECT_EQ(data.size(), 1136u);
  EXPECT_EQ(data.rfind("-432.000,25105.000\n369.000,21978.000\n", 0), 0u);
  EXPECT_EQ(data + "\n", readFile(SHIPPED_TRACK));
}

TEST_F(SelfcheckProgram, ReplacesTheDataFileWithIdenticalContent)
{
  // A longer file left by something else is replaced, not overwritten in part.
  {
    std::ofstream junk(dataPath(), std::ios::binary);
    junk << std::string(5000, 'x');
  }
  const RunResult first = runSelfcheck(folder_);
  expectSuccessReport(first);
  const std::string after_first = readFile(dataPath());
  EXPECT_EQ(after_first.size(), 1136u);

  const RunResult second = runSelfcheck(folder_);
  expectSuccessReport(second);
  EXPECT_EQ(readFile(dataPath()), after_first);
}

TEST_F(SelfcheckProgram, UncreatableDataFileFailsWithTestError)
{
  // A folder of the data file's name: it cannot be opened for writing, even by root.
  ASSERT_EQ(mkdir(dataPath().c_str(), 0755), 0);

  const RunResult run = runSelfcheck(folder_);
  EXPECT_EQ(run.exit_status, 255);
  ASSERT_EQ(run.stderr_lines.size(), 3u);
  EXPECT_EQ(run.stderr_lines[0], "[INFO] Testing planner...");
  EXPECT_EQ(run.stderr_lines[1], "[INFO] Writing test data to __test_path_data.txt");
  EXPECT_EQ(run.stderr_lines[2].rfind("!!![TEST ERROR]!!! Cannot create test data file __test_path_data.txt", 0), 0u)
      << run.stderr_lines[2];

  struct stat info
  {
  };
  ASSERT_EQ(stat(dataPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}
}  // namespace
