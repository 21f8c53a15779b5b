#pragma once
// What the closed-loop tests share: the tracks, a scratch working directory
// (the planners write two inspection files into it), a car put at a track's
// start, and trace comparison.

#include <closed_loop/run.h>
#include <closed_loop/track_measure.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace closed_loop_test
{
using closed_loop::Run;

// The sanitizer build runs the controllers about twenty times slower: the
// longest tests drive fewer tracks there.
#ifdef CLOSED_LOOP_SANITIZER_BUILD
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

inline const std::string kTestC = std::string(VEHICLE_TRACKS) + "/test_c.txt";
inline const std::string kOval = std::string(TEST_TRACKS) + "/oval.txt";
inline const std::string kSCurve = std::string(TEST_TRACKS) + "/s_curve.txt";
inline const std::string kRacetrack = std::string(CAR_MODEL_TRACKS) + "/racetrack01.txt";

// The planners write two inspection files into the working directory.
class InScratchDirectory
{
public:
  InScratchDirectory()
  {
    char dir[] = "/tmp/closed_loop_test_XXXXXX";
    if (mkdtemp(dir) == nullptr || getcwd(old_, sizeof old_) == nullptr || chdir(dir) != 0)
      ADD_FAILURE() << "no scratch directory";
    dir_ = dir;
  }
  ~InScratchDirectory()
  {
    std::remove((dir_ + "/cur.txt").c_str());
    std::remove((dir_ + "/xy.txt").c_str());
    if (chdir(old_) == 0)
      rmdir(dir_.c_str());
  }

private:
  std::string dir_;
  char old_[4096] = {};
};

inline closed_loop::CarSide carAtStart(const std::string& track, double rate_hz)
{
  const closed_loop::StartPose p = closed_loop::trackStart(closed_loop::readTrackPoints(track));
  closed_loop::CarSide car;
  car.x = p.x;
  car.y = p.y;
  car.yaw = p.yaw;
  car.rate_hz = rate_hz;
  return car;
}

inline void print(const char* what, const std::string& track, const Run& r)
{
  const closed_loop::Figures& f = r.figures;
  std::fprintf(stderr,
               "%s %s: goal %d at %.2f s, %.1f s, rms %.4f m, max %.4f m, share %.3f, non-finite %d, ticks %d, "
               "median %.0f us\n",
               what, track.substr(track.rfind('/') + 1).c_str(), f.goal_reached ? 1 : 0, f.goal_time_s, f.duration_s,
               f.rms_distance_m, f.max_distance_m, f.share_driven, f.non_finite_commands, f.controller_ticks,
               f.controller_median_us);
}

inline bool sameTrace(const Run& a, const Run& b)
{
  if (a.trace.size() != b.trace.size())
    return false;
  for (size_t i = 0; i < a.trace.size(); ++i)
  {
    const closed_loop::TracePoint &p = a.trace[i], &q = b.trace[i];
    if (p.t != q.t || p.x != q.x || p.y != q.y || p.yaw != q.yaw || p.steer_command != q.steer_command ||
        p.speed_command != q.speed_command)
      return false;
  }
  return true;
}

}  // namespace closed_loop_test
