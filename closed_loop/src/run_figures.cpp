/*
 * Gathers a run's figures and can silence standard output meanwhile. RunRecorder measures each
 * sample against the track, updating sums, trace and lap count at once; finish then derives the
 * figures that need the whole run. QuietStdout redirects the file descriptor itself, so both C and
 * C++ output is caught, and its destructor puts it back.
 */
#include "run_figures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace closed_loop
{
RunRecorder::RunRecorder(const std::string& track_file, double track_scale, double on_track_distance_m)
    : measure_(readTrackPoints(track_file, track_scale)), on_track_distance_m_(on_track_distance_m)
{
  run_.figures.on_track_distance_m = on_track_distance_m;
  run_.figures.track_length_m = measure_.length();
}

void RunRecorder::sample(TracePoint p)
{
  const TrackMeasure::Nearest n = measure_.nearest(p.x, p.y);
  p.distance = n.distance;
  arc_.push_back(n.arc);
  on_track_.push_back(n.distance <= on_track_distance_m_);
  sum_d2_ += n.distance * n.distance;
  run_.figures.max_distance_m = std::max(run_.figures.max_distance_m, n.distance);
  countLaps(n.arc, n.distance <= on_track_distance_m_, p.t);
  run_.trace.push_back(p);
}

void RunRecorder::countLaps(double arc, bool on_track, double t)
{
  // A step longer than this is a jump to another part of the track (where a
  // track crosses itself), not driving: it adds nothing.
  constexpr double kLongestStep = 1.0;
  if (!measure_.closed() || !std::isfinite(arc))
    return;
  if (!lap_started_)
  {
    // The first sample only sets the reference: a lap runs from wherever the car began, not from
    // the track's first point.
    lap_started_ = true;
    last_arc_ = arc;
    lap_start_s_ = t;
    return;
  }
  const double length = measure_.length();
  // On a closed track arc jumps at the seam. With a length of 20, going from 19.8 to 0.1 gives
  // -19.7, which becomes a step of +0.3.
  double step = arc - last_arc_;
  if (step > length / 2)
    step -= length;
  else if (step < -length / 2)
    step += length;
  // Updated before the test below, so a stretch driven off the track is not credited as one step
  // on return.
  last_arc_ = arc;
  if (!on_track || std::fabs(step) > kLongestStep)
    return;
  // Driving backwards gives negative steps, which must be made good before the lap counts.
  lap_progress_ += step;
  if (lap_progress_ >= length)
  {
    run_.figures.lap_times_s.push_back(t - lap_start_s_);
    lap_start_s_ = t;
    // The overshoot is carried into the next lap.
    lap_progress_ -= length;
  }
}

Run RunRecorder::finish(double duration_s)
{
  Figures& f = run_.figures;
  f.duration_s = duration_s;
  f.controller_ticks = static_cast<int>(controller_us_.size());
  if (!run_.trace.empty())
    f.rms_distance_m = std::sqrt(sum_d2_ / static_cast<double>(run_.trace.size()));
  f.share_driven = coveredShare(arc_, on_track_, measure_.length(), measure_.closed());
  if (!controller_us_.empty())
  {
    std::vector<double> us = controller_us_;
    std::sort(us.begin(), us.end());
    // With an even count this is the upper of the two middle values.
    f.controller_median_us = us[us.size() / 2];
    // Nearest rank, counted from zero: of 150 times, ceil(148.5) - 1 gives index 148.
    const size_t p99 = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(us.size()))) - 1;
    f.controller_p99_us = us[std::min(p99, us.size() - 1)];
    f.controller_max_us = us.back();
  }
  return run_;
}

QuietStdout::QuietStdout(bool on)
{
  if (!on)
    return;
  // Text buffered so far must leave before the switch, or it would be lost in /dev/null.
  std::cout.flush();
  std::fflush(stdout);
  saved_ = ::dup(STDOUT_FILENO);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ < 0 || null_fd < 0 || ::dup2(null_fd, STDOUT_FILENO) < 0)
  {
    if (null_fd >= 0)
      ::close(null_fd);
    if (saved_ >= 0)
      ::close(saved_);
    // Tells the destructor that there is nothing to restore.
    saved_ = -1;
    return;
  }
  ::close(null_fd);
}

QuietStdout::~QuietStdout()
{
  if (saved_ < 0)
    return;
  // Flushed while still redirected; otherwise the silenced text would appear once stdout is back.
  std::cout.flush();
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
}
}  // namespace closed_loop
