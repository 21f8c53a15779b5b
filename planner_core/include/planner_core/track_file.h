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
};

struct TrackFileContent
{
  TrackFileStatus status = TrackFileStatus::Read;
  int error_number = 0;  // errno of CannotOpen and ReadError
  std::string bytes;     // the whole file, for Read
};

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

// The settings loadPath reads with; a fuzz driver, which writes a new file
// for every input, sets the pauses to 0 here.
StableReadSettings& trackReadSettings();

TrackFileContent readWholeTrackFile(const std::string& filename,
                                    const StableReadSettings& settings = trackReadSettings());
}  // namespace PathPlanner
