#pragma once
// Recording file of the bench nodes: one line "x y" (default stream format,
// six significant digits) per controlled tick, written straight through to
// the file so that a killed node loses nothing it wrote.
//
// The file is replaced at start-up. Two nodes that record into the same
// folder would write one file through two offsets and garble it, so the file
// is locked while it is open: the second node to open it is told the file
// cannot be opened and runs without recording.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

namespace BenchRecord
{
// Joins the recording folder, a build-time setting where an empty value
// stands for the working directory, and the file name.
inline std::string recordPath(const std::string& dir, const std::string& name)
{
  if (dir.empty())
    return name;
  if (dir.back() == '/')
    return dir + name;
  return dir + "/" + name;
}

class RecordFile
{
public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile() { close(); }

  // Opens and empties the file; false when it cannot be created or another
  // process holds it open.
  bool open(const std::string& path)
  {
    close();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
      return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0)
    {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    return true;
  }

  bool isOpen() const { return fd_ >= 0; }

  // One line "x y"; nothing when the file is not open. False when the line
  // could not be written whole.
  bool writeLine(double x, double y)
  {
    if (fd_ < 0)
      return false;
    std::ostringstream line;
    line << x << ' ' << y << '\n';
    const std::string text = line.str();
    std::size_t done = 0;
    while (done < text.size())
    {
      ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void close()
  {
    if (fd_ >= 0)
      ::close(fd_);  // also releases the lock
    fd_ = -1;
  }

private:
  int fd_ = -1;
};
}  // namespace BenchRecord
