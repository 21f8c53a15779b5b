#pragma once
// The relay node's work without ROS: each desired status of the controller
// (speed m/s, steering angle in degrees) becomes the two actuator commands
// (speed unchanged, steering in radians); a non-finite desired value is
// dropped, and so is a steering angle whose conversion would not be finite.
//
// Safety stop (command_timeout_s > 0; off, 0, in the built-in profile): when
// no command was relayed for command_timeout_s, every step commands speed 0
// until the next usable desired status. The steering command is left as it
// was. The timeout counts from the tick's first step when no command came
// yet, so the car also hears speed 0 from a relay whose controller never
// started. A step at a time before the last command (a clock that went
// back) cannot tell how long the relay has been silent: with the stop on,
// that is a stop too, until the next usable desired status.
//
// Times are seconds on any clock the caller keeps; only differences count.

namespace control_deliver
{
// The built-in values come from the node's schema
// (config/relay_node/schema.yaml, made into <control_deliver/relay_params.h>).
struct RelayConfig
{
  RelayConfig();  // every field at its built-in value

  double command_timeout_s;  // 0: no safety stop
  double watchdog_period_s;  // how often the node steps without input
  // Diagnostics only: a relay without a command for this long reports stale
  // input; commands should come at about this rate (the controller's).
  double input_stale_s;
  double expected_command_rate_hz;
  // The per-message info line on the console (off: at debug level).
  bool console_lines;
};

// What one step publishes.
//   kind = Relayed:   speed on "/vehicle/motor_speed_control", steer_rad on
//                     "/vehicle/steering_control" (steer_deg as received)
//   kind = Dropped:   nothing; the desired status was not usable
//   kind = Stopped:   speed 0 on "/vehicle/motor_speed_control" only
//   kind = Idle:      nothing (no new input, no stop)
// stop_began / stop_ended mark the steps where the safety stop starts and
// ends (the node says so once each); silent_s is how long no command was
// relayed at that moment.
struct RelayRecord
{
  enum class Kind
  {
    Idle,
    Relayed,
    Dropped,
    Stopped
  };
  Kind kind = Kind::Idle;
  double speed = 0.0;      // m/s
  double steer_deg = 0.0;  // degrees, as received
  double steer_rad = 0.0;
  bool stop_began = false;
  bool stop_ended = false;
  double silent_s = 0.0;
};

struct RelayCounters
{
  long relayed = 0;
  long dropped = 0;        // desired statuses that were not usable
  long stop_commands = 0;  // speed-0 commands of the safety stop
  long stops = 0;          // times the safety stop began
};

// Degrees to radians as the actuator side expects them: deg * pi / 180, in
// this order of operations; for an angle so large that deg * pi overflows,
// deg / 180 * pi. Finite for every finite input.
double degreesToRadians(double deg);

class RelayTick
{
public:
  explicit RelayTick(const RelayConfig& config = RelayConfig());

  // A desired status as it arrived; the next step relays or drops it.
  void onDesiredStatus(double speed, double steer_deg, double now_s);

  const RelayRecord& step(double now_s);

  const RelayConfig& config() const { return config_; }
  const RelayCounters& counters() const { return counters_; }
  bool stopped() const { return stopped_; }
  // Time since the last relayed command (or the first step), s; negative
  // when the clock went back since.
  double silentFor(double now_s) const;
  bool inputStale(double now_s) const
  {
    const double silent = silentFor(now_s);
    return !(silent >= 0.0 && silent <= config_.input_stale_s);
  }

private:
  bool convertPending();
  void guardTimeout(double now_s);
  void relay(double now_s);

  RelayConfig config_;
  RelayRecord record_;
  RelayCounters counters_;
  bool pending_ = false;
  double pending_speed_ = 0.0, pending_steer_deg_ = 0.0;
  bool started_ = false;
  double last_command_s_ = 0.0;
  bool stopped_ = false;
};
}  // namespace control_deliver
