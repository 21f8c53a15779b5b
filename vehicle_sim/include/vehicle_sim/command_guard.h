// Checks on incoming commands and on their age.
//
// A command value that is not finite, or whose magnitude lies beyond what any
// controller could mean (for example a speed of 1e6 m/s), is garbage: the
// simulators ignore it and keep the previous command. A value within these
// bounds but beyond what the car can do is accepted and saturated by the car.
//
// A command that has not been renewed for timeout seconds is stale: the
// simulators then brake the car to rest, so that a controller that died does
// not leave the car driving for ever.
#pragma once

namespace vehicle_sim
{

enum class CommandCheck
{
  kOk,
  kNotFinite,
  kOutOfRange
};

// kOk when value is finite and |value| <= max_abs.
CommandCheck checkCommandValue(double value, double max_abs);

// "not finite", "out of range" or "ok", for warnings.
const char* describeCheck(CommandCheck check);

// Bounds of a sane command.
struct CommandSanity
{
  double max_abs_speed = 10.0;                // m/s
  double max_abs_steer = 1.5707963267948966;  // rad (pi/2)
  double max_abs_accel = 50.0;                // m/s^2
};

// Age of the last accepted command. Times are seconds on any monotonic clock.
class CommandWatch
{
public:
  explicit CommandWatch(double timeout_s) : timeout_s_(timeout_s) {}

  // A command was accepted at now_s.
  void accept(double now_s);
  // Forget the last command (the car was reset).
  void clear();
  // A command was accepted no longer than timeout ago.
  bool fresh(double now_s) const;
  // true on the first call after a command went stale, false afterwards
  // until the next accepted command goes stale again.
  bool justWentStale(double now_s);

private:
  double timeout_s_;
  double last_s_ = 0.0;
  bool has_command_ = false;
  bool stale_reported_ = false;
};

// Lets one message through per period: allow() is true on the first call and
// then again once period_s has passed since the last true.
class Throttle
{
public:
  explicit Throttle(double period_s) : period_s_(period_s) {}
  bool allow(double now_s);

private:
  double period_s_;
  double last_s_ = 0.0;
  bool used_ = false;
};

}  // namespace vehicle_sim
