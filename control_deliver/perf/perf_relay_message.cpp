// Cost of one desired status through the relay node, without the transport
// and without the log line: the node's ROS-free tick alone (one desired
// status in, one step), and the whole per-message work of the callback (the
// incoming TwistStamped decoded from its wire bytes, the tick, both Float64
// commands encoded for the wire).
// Messages are timed in batches of 64 (one clock read costs more than a
// conversion); median_us and p99_us are per message over the batches.
#include <benchmark/benchmark.h>
#include <perf_support/batch_timing.h>

#include <geometry_msgs/TwistStamped.h>
#include <ros/serialization.h>
#include <std_msgs/Float64.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "control_deliver/relay_tick.h"

namespace
{
constexpr std::size_t kBatch = 64;

// Commands as the controller sends them: a speed ramp and a steering sweep,
// one in 16 carrying a NaN (dropped by the relay).
std::vector<geometry_msgs::TwistStamped> desiredStatuses()
{
  std::vector<geometry_msgs::TwistStamped> out(kBatch);
  for (std::size_t i = 0; i < kBatch; ++i)
  {
    out[i].header.seq = static_cast<uint32_t>(i);
    out[i].header.stamp = ros::Time(100, static_cast<uint32_t>(i) * 1000000u);
    out[i].header.frame_id = "base_link";
    out[i].twist.linear.x = 0.5 + 0.01 * static_cast<double>(i);
    out[i].twist.angular.x = (i % 16 == 15) ? std::nan("") : -25.0 + 50.0 * static_cast<double>(i) / kBatch;
  }
  return out;
}

using control_deliver::RelayRecord;

// One message through the tick, at 50 Hz.
const RelayRecord& relayOnce(control_deliver::RelayTick& tick, double speed, double steer_deg, double* now_s)
{
  *now_s += 0.02;
  tick.onDesiredStatus(speed, steer_deg, *now_s);
  return tick.step(*now_s);
}

void BM_RelayTick(benchmark::State& state)
{
  const std::vector<geometry_msgs::TwistStamped> in = desiredStatuses();
  control_deliver::RelayTick tick;
  double now_s = 0.0;
  std::size_t accepted = 0;
  perf_support::timeBatches(state, kBatch,
                            [&]
                            {
                              for (const auto& msg : in)
                              {
                                const RelayRecord& rec =
                                    relayOnce(tick, msg.twist.linear.x, msg.twist.angular.x, &now_s);
                                if (rec.kind == RelayRecord::Kind::Relayed)
                                {
                                  benchmark::DoNotOptimize(rec);
                                  ++accepted;
                                }
                              }
                            });
  benchmark::DoNotOptimize(accepted);
}

void BM_RelayMessage(benchmark::State& state)
{
  namespace ser = ros::serialization;
  std::vector<ros::SerializedMessage> wire;
  for (const auto& msg : desiredStatuses())
    wire.push_back(ser::serializeMessage(msg));
  control_deliver::RelayTick tick;
  double now_s = 0.0;
  std::size_t bytes_out = 0;
  perf_support::timeBatches(state, kBatch,
                            [&]
                            {
                              for (const auto& bytes : wire)
                              {
                                geometry_msgs::TwistStamped msg;
                                ser::deserializeMessage(bytes, msg);
                                const RelayRecord& rec =
                                    relayOnce(tick, msg.twist.linear.x, msg.twist.angular.x, &now_s);
                                if (rec.kind != RelayRecord::Kind::Relayed)
                                  continue;
                                std_msgs::Float64 speed_msg;
                                speed_msg.data = rec.speed;
                                std_msgs::Float64 steer_msg;
                                steer_msg.data = rec.steer_rad;
                                const ros::SerializedMessage speed_out = ser::serializeMessage(speed_msg);
                                const ros::SerializedMessage steer_out = ser::serializeMessage(steer_msg);
                                bytes_out += speed_out.num_bytes + steer_out.num_bytes;
                              }
                            });
  benchmark::DoNotOptimize(bytes_out);
}
}  // namespace

BENCHMARK(BM_RelayTick)->Name("relay/tick_only/per_message");
BENCHMARK(BM_RelayMessage)->Name("relay/decode_tick_encode/per_message");

BENCHMARK_MAIN();
