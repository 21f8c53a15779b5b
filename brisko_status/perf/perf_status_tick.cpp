// Cost of one 10 Hz tick of the status node, without the transport and
// without the log line: the node's ROS-free tick alone (three pose inputs and
// one step), and the whole work of a tick with its inputs (one /the_x, /the_y
// and /yaw Float32 each decoded from its wire bytes, the tick, both
// TwistStamped outputs stamped and encoded for the wire). The car drives a circle of 2 m radius at 1 m/s, so the
// heading wraps past +-pi. Ticks are timed in batches of 64 (one clock read
// costs more than an estimate); median_us and p99_us are per tick.
#include <benchmark/benchmark.h>
#include <perf_support/batch_timing.h>

#include <geometry_msgs/TwistStamped.h>
#include <ros/serialization.h>
#include <std_msgs/Float32.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "brisko_status/status_tick.h"

namespace
{
constexpr std::size_t kBatch = 64;
constexpr double kTick = 0.1;

struct Pose
{
  float x, y, yaw;
};

// kBatch + 1 poses, one per tick, on the circle; yaw in (-pi, pi].
std::vector<Pose> circle()
{
  const double pi = M_PI;
  std::vector<Pose> out;
  for (std::size_t i = 0; i <= kBatch; ++i)
  {
    const double a = 0.5 * kTick * static_cast<double>(i) + 2.5;
    const double yaw = std::remainder(a + pi / 2, 2 * pi);
    out.push_back(
        {static_cast<float>(2.0 * std::cos(a)), static_cast<float>(2.0 * std::sin(a)), static_cast<float>(yaw)});
  }
  return out;
}

// One tick of the node: the three pose values of the tick's period arrive,
// then the tick steps.
const brisko_status::StatusRecord& tickOnce(brisko_status::StatusTick& tick, double x, double y, double yaw,
                                            double now_s)
{
  tick.onPoseX(x, now_s);
  tick.onPoseY(y, now_s);
  tick.onPoseYaw(yaw, now_s);
  return tick.step(now_s);
}

void BM_StatusTick(benchmark::State& state)
{
  const std::vector<Pose> poses = circle();
  brisko_status::StatusTick tick;
  double now_s = 0.0;
  double sum = 0.0;
  perf_support::timeBatches(state, kBatch,
                            [&]
                            {
                              for (std::size_t i = 1; i < poses.size(); ++i)
                              {
                                now_s += kTick;
                                const brisko_status::StatusRecord& rec =
                                    tickOnce(tick, poses[i].x, poses[i].y, poses[i].yaw, now_s);
                                sum += rec.speed + rec.angle_deg;
                              }
                            });
  benchmark::DoNotOptimize(sum);
}

ros::SerializedMessage wireFloat(float value)
{
  std_msgs::Float32 msg;
  msg.data = value;
  return ros::serialization::serializeMessage(msg);
}

float readFloat(const ros::SerializedMessage& bytes)
{
  std_msgs::Float32 msg;
  ros::serialization::deserializeMessage(bytes, msg);
  return msg.data;
}

ros::SerializedMessage wireStatus(const ros::Time& stamp, double linear_x, double angular_x)
{
  geometry_msgs::TwistStamped msg;
  msg.header.stamp = stamp;
  msg.header.frame_id = "base_link";
  msg.twist.linear.x = linear_x;
  msg.twist.angular.x = angular_x;
  return ros::serialization::serializeMessage(msg);
}

void BM_StatusTickOnTheWire(benchmark::State& state)
{
  struct WirePose
  {
    ros::SerializedMessage x, y, yaw;
  };
  std::vector<WirePose> wire;
  for (const Pose& p : circle())
    wire.push_back({wireFloat(p.x), wireFloat(p.y), wireFloat(p.yaw)});
  brisko_status::StatusTick tick;
  double now_s = 0.0;
  std::size_t bytes_out = 0;
  perf_support::timeBatches(
      state, kBatch,
      [&]
      {
        for (std::size_t i = 1; i < wire.size(); ++i)
        {
          now_s += kTick;
          const brisko_status::StatusRecord& rec =
              tickOnce(tick, readFloat(wire[i].x), readFloat(wire[i].y), readFloat(wire[i].yaw), now_s);
          const ros::Time stamp(1000.0 + now_s);
          const float speed = static_cast<float>(rec.speed), angle_deg = static_cast<float>(rec.angle_deg);
          bytes_out += wireStatus(stamp, speed, 0.0).num_bytes + wireStatus(stamp, 0.0, angle_deg).num_bytes;
        }
      });
  benchmark::DoNotOptimize(bytes_out);
}
}  // namespace

BENCHMARK(BM_StatusTick)->Name("status/tick_only/per_tick");
BENCHMARK(BM_StatusTickOnTheWire)->Name("status/decode_3_poses_tick_encode_2/per_tick");

BENCHMARK_MAIN();
