#pragma once
// A track file read whole, once, and checked against the file system before
// its content is used: a file that another process rewrites while it is read
// gives its old or its new content whole, or none, never a truncated one.

#include <string>

namespace PathPlanner
{
enum class TrackFileStatus
{
  Read,              // the content below is the whole file
  CannotOpen,        // the file could not be opened (missing, no permission)
  ReadError,         // opened but not readable (a folder, an I/O error)
  ChangedWhileRead,  // the file kept changing while it was read
  NotRegular,        // a FIFO, a device or a socket: no track file (it may never end, or block)
};

struct TrackFileContent
{
  TrackFileStatus status = TrackFileStatus::Read;
  int error_number = 0;   // errno of CannotOpen and ReadError
  std::string bytes;      // the whole file, for Read
  const char* kind = "";  // what the path is, for NotRegular ("a FIFO", ...)
};

// What stands at `path` when it is neither a regular file nor a folder ("a
// FIFO", "a character device", "a block device", "a socket"), without
// opening it (so without blocking); "" for a regular file, a folder and a
// path that cannot be examined (opening it then says why).
const char* nonRegularKind(const std::string& path);

// "<path> is a FIFO, not a track file" for such a path; "" otherwise.
std::string notATrackFileMessage(const std::string& path);

// How a read is checked. A read counts when the size read, the size and
// modification time of the open file before and after, and the file now at
// that path (same inode, size and times) all agree, and still agree settle_s
// later: a writer that has just truncated the file (which some file systems
// do without a new time stamp) has written to it by then. A file modified
// less than quiet_s ago may still be in the middle of being written: it
// must stay unchanged for quiet_s instead. A read that does not count is
// repeated, up to `attempts` reads, pause_s apart. A writer that stops for
// longer than that halfway through cannot be told from a finished one.
struct StableReadSettings
{
  int attempts = 20;
  double settle_s = 0.02;
  double quiet_s = 0.1;
  double pause_s = 0.05;
};

// Only regular files are read: the file is opened without blocking (a
// FIFO would hold open() until a writer comes) and examined once open, so a
// FIFO put in place of the file between a check and the open is refused
// too. A folder opens and fails at its read (ReadError, EISDIR).
//
// The settings loadPath reads with; a fuzz driver, which writes a new file
// for every input, sets the pauses to 0 here.
StableReadSettings& trackReadSettings();

TrackFileContent readWholeTrackFile(const std::string& filename,
                                    const StableReadSettings& settings = trackReadSettings());
}  // namespace PathPlanner
