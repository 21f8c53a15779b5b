#include "planner_core/track_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

namespace PathPlanner
{
namespace
{
bool sameFile(const struct stat& a, const struct stat& b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Seconds since the file was last changed (content or inode), by the wall clock.
double ageSeconds(const struct stat& s)
{
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const struct timespec& changed = s.st_ctim.tv_sec > s.st_mtim.tv_sec || (s.st_ctim.tv_sec == s.st_mtim.tv_sec &&
                                                                           s.st_ctim.tv_nsec > s.st_mtim.tv_nsec)
                                       ? s.st_ctim
                                       : s.st_mtim;
  return static_cast<double>(now.tv_sec - changed.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec - changed.tv_nsec);
}

void pause(double seconds)
{
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

const char* kindOfMode(mode_t mode)
{
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISCHR(mode))
    return "a character device";
  if (S_ISBLK(mode))
    return "a block device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "";
}

// Reads everything from fd; false with errno set on an error.
bool readAll(int fd, std::string* bytes)
{
  char buffer[1 << 16];
  for (;;)
  {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0)
      return true;
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
}

enum class Attempt
{
  Counts,
  Repeat,
  Failed
};

// One read of the whole file with its checks, into *out.
Attempt readOnce(const std::string& filename, const StableReadSettings& settings, TrackFileContent* out)
{
  // O_NONBLOCK: a FIFO without a writer must not hold the open; on a
  // regular file the flag changes nothing.
  const int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
  {
    out->status = TrackFileStatus::CannotOpen;
    out->error_number = errno;
    return Attempt::Failed;
  }
  struct stat before, after, at_path;
  out->bytes.clear();
  const bool stat_ok = ::fstat(fd, &before) == 0;
  const char* kind = stat_ok ? kindOfMode(before.st_mode) : "";
  if (*kind != '\0')
  {
    ::close(fd);
    out->status = TrackFileStatus::NotRegular;
    out->kind = kind;
    return Attempt::Failed;
  }
  const bool read_ok = stat_ok && readAll(fd, &out->bytes) && ::fstat(fd, &after) == 0;
  const int read_errno = errno;
  ::close(fd);
  if (!read_ok)
  {
    out->status = TrackFileStatus::ReadError;
    out->error_number = read_errno;
    return Attempt::Failed;
  }
  const bool whole = ::stat(filename.c_str(), &at_path) == 0 && sameFile(before, after) && sameFile(after, at_path) &&
                     static_cast<off_t>(out->bytes.size()) == after.st_size;
  if (!whole)
    return Attempt::Repeat;
  // Unchanged a moment later: a writer that has just truncated the file (on
  // some file systems without a new time stamp) has written to it by then.
  // Changed just now: it may be between two of its writes, so wait longer.
  pause(ageSeconds(after) < settings.quiet_s ? settings.quiet_s : settings.settle_s);
  struct stat later;
  return ::stat(filename.c_str(), &later) == 0 && sameFile(after, later) ? Attempt::Counts : Attempt::Repeat;
}
}  // namespace

const char* nonRegularKind(const std::string& path)
{
  struct stat s;
  return ::stat(path.c_str(), &s) == 0 ? kindOfMode(s.st_mode) : "";
}

std::string notATrackFileMessage(const std::string& path)
{
  const char* kind = nonRegularKind(path);
  return *kind == '\0' ? std::string() : path + " is " + kind + ", not a track file";
}

StableReadSettings& trackReadSettings()
{
  static StableReadSettings settings;
  return settings;
}

TrackFileContent readWholeTrackFile(const std::string& filename, const StableReadSettings& settings)
{
  TrackFileContent content;
  for (int attempt = 0; attempt < settings.attempts; ++attempt)
  {
    if (attempt > 0)
      pause(settings.pause_s);
    const Attempt a = readOnce(filename, settings, &content);
    if (a == Attempt::Counts)
    {
      content.status = TrackFileStatus::Read;
      return content;
    }
    if (a == Attempt::Failed)
    {
      content.bytes.clear();
      return content;
    }
  }
  content.status = TrackFileStatus::ChangedWhileRead;
  content.bytes.clear();
  return content;
}
}  // namespace PathPlanner
