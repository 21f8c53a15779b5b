/*
 * Decides each tick whether the car must be held at speed 0, and words the log lines about it.
 * check runs three independent tests, compares their results with the previous tick's to find what
 * began or ended, and sets hold if at least one is active. The verdict and the tick counters
 * persist between calls, so check has to run exactly once per tick.
 */
#include "safety_stops.h"

#include <node_common/pose_topics.h>

#include <cmath>
#include <cstdio>

namespace VehicleWork
{
namespace
{
// The ROS clock counts whole nanoseconds; a difference of seconds formed in
// doubles may fall short of the timeout by less than that.
constexpr double kClockResolution = 1e-9;

int index(SafetyStop stop)
{
  return static_cast<int>(stop);
}
}  // namespace

bool SafetyVerdict::any(const bool (&flags)[kSafetyStops]) const
{
  for (bool f : flags)
    if (f)
      return true;
  return false;
}

bool SafetyStops::enabled(SafetyStop stop) const
{
  // Zero and negative settings both leave a stop off, and so does a NaN timeout or distance.
  switch (stop)
  {
    case SafetyStop::pose_timeout:
      return config_.pose_timeout > 0.0;
    case SafetyStop::track_error:
      return config_.max_track_error > 0.0;
    case SafetyStop::no_answer:
      return config_.max_unsolved_ticks > 0;
  }
  return false;
}

const SafetyVerdict& SafetyStops::check(double now_s, double last_pose_s, double e_y, bool answer_finite)
{
  PoseTimes poses;
  // A negative time leaves the three entries NaN, so their ages are counted from the first tick.
  if (last_pose_s >= 0.0)
    for (double& t : poses.at)
      t = last_pose_s;
  return check(now_s, poses, e_y, answer_finite);
}

const SafetyVerdict& SafetyStops::check(double now_s, const PoseTimes& poses, double e_y, bool answer_finite)
{
  // Must come before poseTimedOut, which measures topics not yet seen from first_tick_s_.
  if (!started_)
  {
    started_ = true;
    first_tick_s_ = now_s;
  }
  // Saved before the tests overwrite the flags; began and ended are the difference between the two
  // ticks.
  bool was[kSafetyStops];
  for (int i = 0; i < kSafetyStops; ++i)
    was[i] = verdict_.active[i];
  // The three tests run whatever the others found, because each also updates its own measurements
  // or counter in the verdict or the object.
  verdict_.active[index(SafetyStop::pose_timeout)] = poseTimedOut(now_s, poses);
  verdict_.active[index(SafetyStop::track_error)] = offTrack(e_y);
  verdict_.active[index(SafetyStop::no_answer)] = unsolved(answer_finite);
  for (int i = 0; i < kSafetyStops; ++i)
  {
    verdict_.began[i] = verdict_.active[i] && !was[i];
    verdict_.ended[i] = !verdict_.active[i] && was[i];
    if (verdict_.active[i])
      ++held_ticks_[i];
  }
  verdict_.hold = verdict_.any(verdict_.active);
  // The reference is to the stored verdict, which the next check overwrites; copy it to keep a
  // tick's result.
  return verdict_;
}

bool SafetyStops::poseTimedOut(double now_s, const PoseTimes& poses)
{
  // The oldest topic counts; one whose age is unknown counts before all.
  verdict_.pose_age = 0.0;
  verdict_.stale_topic = 0;
  for (int i = 0; i < kPoseTopics; ++i)
  {
    const double age = now_s - (poses.seen(i) ? poses.at[i] : first_tick_s_);
    // A negative age means the value is stamped later than this tick; it becomes NaN, since a
    // negative number would pass as very fresh.
    verdict_.topic_age[i] = age >= 0.0 ? age : std::nan("");
    const bool unknown = std::isnan(verdict_.topic_age[i]);
    // The first topic of unknown age stays the reported one; no later topic replaces it.
    if (std::isnan(verdict_.pose_age))
      continue;
    if (unknown || age > verdict_.pose_age)
    {
      verdict_.pose_age = verdict_.topic_age[i];
      verdict_.stale_topic = i;
    }
  }
  // Written as a negated "less than" so that a NaN age, for which the comparison is false,
  // triggers the stop. An age equal to the timeout triggers it too.
  return enabled(SafetyStop::pose_timeout) && !(verdict_.pose_age + kClockResolution < config_.pose_timeout);
}

bool SafetyStops::offTrack(double e_y)
{
  verdict_.track_error = std::fabs(e_y);
  // A distance that is not a number is no evidence of being on the track.
  const bool beyond = !(verdict_.track_error <= config_.max_track_error);
  // A single tick within the limit clears the count. With track_error_ticks = 5 the stop begins on
  // the sixth tick in a row beyond it.
  off_track_ticks_ = beyond ? off_track_ticks_ + 1 : 0;
  return enabled(SafetyStop::track_error) && off_track_ticks_ > config_.track_error_ticks;
}

bool SafetyStops::unsolved(bool answer_finite)
{
  verdict_.unsolved_ticks = answer_finite ? 0 : verdict_.unsolved_ticks + 1;
  // Here the limit itself is enough: with max_unsolved_ticks = 3 the third tick without an answer
  // begins the stop.
  return enabled(SafetyStop::no_answer) && verdict_.unsolved_ticks >= config_.max_unsolved_ticks;
}

const char* poseTopicName(PoseTopic topic)
{
  switch (topic)
  {
    case PoseTopic::x:
      return PoseTopics::kXTopic;
    case PoseTopic::y:
      return PoseTopics::kYTopic;
    case PoseTopic::yaw:
      return PoseTopics::kYawTopic;
  }
  return "?";
}

const char* safetyStopName(SafetyStop stop)
{
  switch (stop)
  {
    case SafetyStop::pose_timeout:
      return "pose timeout";
    case SafetyStop::track_error:
      return "track error";
    case SafetyStop::no_answer:
      return "no answer";
  }
  return "?";
}

std::string safetyStopBeganLine(SafetyStop stop, const SafetyVerdict& v, const SafetyConfig& c)
{
  // snprintf cuts longer text to fit and still terminates it.
  char why[160];
  switch (stop)
  {
    case SafetyStop::pose_timeout:
    {
      // Before any check stale_topic is -1, which is no valid index, so the first topic is named.
      const char* topic = poseTopicName(static_cast<PoseTopic>(v.stale_topic < 0 ? 0 : v.stale_topic));
      if (std::isnan(v.pose_age))
        std::snprintf(why, sizeof why,
                      "no pose since the clock went back, on %s: its age is unknown (pose_timeout %.3f s)", topic,
                      c.pose_timeout);
      else
        std::snprintf(why, sizeof why, "no pose for %.3f s on %s (pose_timeout %.3f s)", v.pose_age, topic,
                      c.pose_timeout);
      break;
    }
    case SafetyStop::track_error:
      std::snprintf(why, sizeof why, "%.3f m from the track for more than %d ticks (max_track_error %.3f m)",
                    v.track_error, c.track_error_ticks, c.max_track_error);
      break;
    case SafetyStop::no_answer:
      std::snprintf(why, sizeof why, "no finite steering answer for %d ticks in a row (max_unsolved_ticks %d)",
                    v.unsolved_ticks, c.max_unsolved_ticks);
      break;
  }
  return std::string("Safety stop (") + safetyStopName(stop) + "): " + why + "; commanding speed 0";
}

// Expects the verdict of the tick on which the stop ended, as hold then tells whether another stop
// still keeps the speed at 0.
std::string safetyStopEndedLine(SafetyStop stop, const SafetyVerdict& v)
{
  const char* back = stop == SafetyStop::pose_timeout  ? "a pose arrived"
                     : stop == SafetyStop::track_error ? "the car is within max_track_error of the track"
                                                       : "the controller answers again";
  return std::string("Safety stop (") + safetyStopName(stop) + ") over: " + back +
         (v.hold ? ", speed stays 0: another stop holds" : "; resuming");
}
}  // namespace VehicleWork
