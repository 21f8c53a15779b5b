#pragma once
// The on-vehicle node's safety stops, free of ROS. Each is switched on by its
// own setting (all off, 0, in the built-in profile); while any of them holds,
// the tick commands speed 0 and keeps its steering command.
//
//   pose timeout   one of the three pose topics (x, y, yaw) brought no value
//                  for pose_timeout s (counted from the first tick while it
//                  brought none at all), or the clock went back since its
//                  last value (its age unknown); ends once every topic is
//                  fresh again
//   track error    the car was farther than max_track_error m from the track
//                  on more than track_error_ticks ticks in a row; ends on the
//                  first tick within max_track_error
//   no answer      the controller gave no finite steering answer on
//                  max_unsolved_ticks ticks in a row; ends with the first
//                  finite answer
//
// The tick calls check() once per tick; beginning and end of each stop are
// reported once, so the node can say so.

#include <cmath>
#include <string>

namespace VehicleWork
{
struct SafetyConfig
{
  double pose_timeout = 0.0;     // s; 0: off
  double max_track_error = 0.0;  // m; 0: off
  int track_error_ticks = 5;     // ticks beyond max_track_error before the stop
  int max_unsolved_ticks = 0;    // ticks in a row without a finite answer; 0: off
};

// The three pose topics, each with its own age.
enum class PoseTopic
{
  x,
  y,
  yaw
};
constexpr int kPoseTopics = 3;

// When each pose topic last brought a value, s on the tick's clock (which
// may be negative: a clock that went back before its first reading); NaN:
// never yet.
struct PoseTimes
{
  double at[kPoseTopics] = {NAN, NAN, NAN};
  bool seen(int i) const { return !std::isnan(at[i]); }
  double& operator[](PoseTopic t) { return at[static_cast<int>(t)]; }
  double operator[](PoseTopic t) const { return at[static_cast<int>(t)]; }
};

enum class SafetyStop
{
  pose_timeout,
  track_error,
  no_answer
};
constexpr int kSafetyStops = 3;

// What one tick's check found.
struct SafetyVerdict
{
  bool hold = false;                   // speed 0 this tick
  bool active[kSafetyStops] = {};      // each stop holding this tick
  bool began[kSafetyStops] = {};       // ... and not the tick before
  bool ended[kSafetyStops] = {};       // held the tick before, not now
  double pose_age = 0.0;               // s, the oldest topic's age; NaN: unknown (the clock went back)
  double topic_age[kPoseTopics] = {};  // s since each topic's last value (or the first tick); NaN: unknown
  int stale_topic = -1;                // the topic pose_age belongs to (PoseTopic), -1 before any check
  double track_error = 0.0;            // m, |e_y| of this tick
  int unsolved_ticks = 0;              // ticks in a row without a finite answer
  bool any(const bool (&flags)[kSafetyStops]) const;
};

class SafetyStops
{
public:
  explicit SafetyStops(const SafetyConfig& config = SafetyConfig()) : config_(config) {}

  // now_s: this tick's time; poses: when each pose topic last brought a
  // value; e_y: signed distance from the track, m; answer_finite: the
  // controller's steering answer of this tick was a finite number. A topic
  // stamped after now_s (the clock went back) has no known age: stale.
  const SafetyVerdict& check(double now_s, const PoseTimes& poses, double e_y, bool answer_finite);
  // The same with all three topics last at last_pose_s (< 0: none yet).
  const SafetyVerdict& check(double now_s, double last_pose_s, double e_y, bool answer_finite);

  const SafetyConfig& config() const { return config_; }
  const SafetyVerdict& verdict() const { return verdict_; }
  bool enabled(SafetyStop stop) const;
  // Ticks so far on which each stop held the car.
  long heldTicks(SafetyStop stop) const { return held_ticks_[static_cast<int>(stop)]; }

private:
  bool poseTimedOut(double now_s, const PoseTimes& poses);
  bool offTrack(double e_y);
  bool unsolved(bool answer_finite);

  SafetyConfig config_;
  SafetyVerdict verdict_;
  bool started_ = false;
  double first_tick_s_ = 0.0;
  int off_track_ticks_ = 0;
  long held_ticks_[kSafetyStops] = {};
};

// The stop's name in log lines and diagnostics ("pose timeout", ...).
const char* safetyStopName(SafetyStop stop);
// The topic's name ("/the_x", "/the_y", "/yaw").
const char* poseTopicName(PoseTopic topic);

// One line saying why a stop began or that it ended, for the node's log:
//   "Safety stop (pose timeout): no pose for 0.220 s on /the_y (pose_timeout 0.200 s); commanding speed 0"
//   "Safety stop (pose timeout): no pose since the clock went back, on /the_x: its age is unknown
//    (pose_timeout 0.200 s); commanding speed 0"
//   "Safety stop (pose timeout) over: a pose arrived; resuming"
// (", speed stays 0: another stop holds" in place of "; resuming" while one does).
std::string safetyStopBeganLine(SafetyStop stop, const SafetyVerdict& v, const SafetyConfig& c);
std::string safetyStopEndedLine(SafetyStop stop, const SafetyVerdict& v);
}  // namespace VehicleWork
