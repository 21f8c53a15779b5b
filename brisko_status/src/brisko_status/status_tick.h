#pragma once
// One 10 Hz tick of the status node, without ROS: the speed and steering
// angle of the car estimated from the change of its pose between two
// accepted ticks. Times are seconds on any clock that the caller keeps
// (the node's ROS clock, or a simulated one); only their differences count.
//
//   speed     = |(x, y) - (x, y)_ref| / dt                     m/s, >= 0
//   yaw rate  = wrap(yaw - yaw_ref) / dt, wrap into [-pi, pi]  rad/s
//   angle     = atan(wheelbase * yaw rate / speed), 0 when speed <= 0.001 m/s
//   angle_deg = angle * 180 / pi
//
// dt is the time since the previous accepted tick, whatever the timing of
// the pose inputs. The first tick only takes the reference; a tick whose dt
// is not positive (a clock standing still or running back) estimates nothing
// and keeps the reference. Both publish zeros.

namespace brisko_status
{
// The built-in values come from the node's schema
// (config/status_node/schema.yaml, made into <brisko_status/status_params.h>).
struct StatusConfig
{
  StatusConfig();  // every field at its built-in value

  double wheelbase;  // m
  // At or below this speed the steering angle is 0 (turning on the spot).
  double min_steer_speed;  // m/s
  double period_s;         // of the node's timer
  // An input older than this at a tick counts as stale (diagnostics only).
  double input_stale_s;
  // The per-tick info line on the console (off: at debug level).
  bool console_lines;
};

// What one tick publishes: speed on "/vehicle_speed" (twist.linear.x) and the
// steering angle on "/vehicle_angle" (twist.angular.x, degrees). `estimated`
// is false for the first tick and for a tick without elapsed time: then both
// values are 0 and the node logs nothing.
struct StatusRecord
{
  bool estimated = false;
  double speed = 0.0;      // m/s
  double angle_deg = 0.0;  // degrees, positive when the heading rises
};

// What the tick has seen so far, for the node's diagnostics.
struct StatusCounters
{
  long ticks = 0;
  long clock_guards = 0;   // ticks without elapsed time
  long pose_messages = 0;  // x, y and yaw values received
};

class StatusTick
{
public:
  explicit StatusTick(const StatusConfig& config = StatusConfig());

  // The latest pose values, each with the time it arrived.
  void onPoseX(double x, double now_s);
  void onPoseY(double y, double now_s);
  void onPoseYaw(double yaw, double now_s);

  const StatusRecord& step(double now_s);

  const StatusConfig& config() const { return config_; }
  const StatusCounters& counters() const { return counters_; }
  // Age of the oldest of the three pose inputs at now_s, s; infinite while
  // one of them has never arrived.
  double oldestInputAge(double now_s) const;
  bool inputsStale(double now_s) const { return !(oldestInputAge(now_s) <= config_.input_stale_s); }

private:
  void takeReference(double now_s);
  bool estimate(double dt);
  void publishZeros();

  StatusConfig config_;
  StatusRecord record_;
  StatusCounters counters_;
  double x_ = 0.0, y_ = 0.0, yaw_ = 0.0;
  double prev_x_ = 0.0, prev_y_ = 0.0, prev_yaw_ = 0.0;
  double last_time_s_ = 0.0;
  bool first_run_ = true;
  double x_at_s_, y_at_s_, yaw_at_s_;  // arrival times; NaN before the first
};
}  // namespace brisko_status
