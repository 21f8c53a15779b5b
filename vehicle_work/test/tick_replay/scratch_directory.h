#pragma once
// A scratch working directory for a test's lifetime: the planner's loadPath
// writes two inspection files (cur.txt, xy.txt) into the working directory.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class ScratchDirectory
{
public:
  ScratchDirectory()
  {
    char dir[] = "/tmp/vehicle_tick_test_XXXXXX";
    path_ = mkdtemp(dir) != nullptr ? dir : "";
    if (getcwd(old_, sizeof old_) == nullptr || path_.empty() || chdir(path_.c_str()) != 0)
      path_.clear();
  }
  ~ScratchDirectory()
  {
    if (path_.empty())
      return;
    std::remove((path_ + "/cur.txt").c_str());
    std::remove((path_ + "/xy.txt").c_str());
    if (chdir(old_) == 0)
      rmdir(path_.c_str());
  }
  bool ok() const { return !path_.empty(); }

private:
  std::string path_;
  char old_[4096] = {};
};
