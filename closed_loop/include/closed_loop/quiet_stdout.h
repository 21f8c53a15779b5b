#pragma once
// Standard output to /dev/null while an object lives (when on): the
// controllers' solver logs and the planners' lines, which a run at simulated
// time has no use for.

namespace closed_loop
{
class QuietStdout
{
public:
  explicit QuietStdout(bool on = true);
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

private:
  int saved_ = -1;
};
}  // namespace closed_loop
