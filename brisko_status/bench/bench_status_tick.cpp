// Cost of one 10 Hz tick of the status node, without the transport and
// without the log line: the ROS-free estimate alone, and the whole work of a
// tick with its inputs (one /the_x, /the_y and /yaw Float32 each decoded from
// its wire bytes, the estimate, both TwistStamped outputs stamped and encoded
// for the wire). The car drives a circle of 2 m radius at 1 m/s, so the
// heading wraps past +-pi. Ticks are timed in batches of 64 (one clock read
// costs more than an estimate); median_us and p99_us are per tick.
#include <benchmark/benchmark.h>

#include <geometry_msgs/TwistStamped.h>
#include <ros/serialization.h>
#include <std_msgs/Float32.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "batch_timing.h"
#include "brisko_status/status_estimate.h"

namespace
{
constexpr std::size_t kBatch = 64;
constexpr double kTick = 0.1;
constexpr double kWheelbase = 0.32;

struct Pose
{
  float x, y, yaw;
};

// kBatch + 1 poses, one per tick, on the circle; yaw in (-pi, pi].
std::vector<Pose> circle()
{
  const double pi = 3.141592653589793;
  std::vector<Pose> out;
  for (std::size_t i = 0; i <= kBatch; ++i)
  {
    const double a = 0.5 * kTick * static_cast<double>(i) + 2.5;
    const double yaw = std::remainder(a + pi / 2, 2 * pi);
    out.push_back({ static_cast<float>(2.0 * std::cos(a)), static_cast<float>(2.0 * std::sin(a)),
                    static_cast<float>(yaw) });
  }
  return out;
}

void BM_StatusEstimate(benchmark::State& state)
{
  const std::vector<Pose> poses = circle();
  double sum = 0.0;
  batch_timing::timeBatches(state, kBatch, [&] {
    for (std::size_t i = 1; i < poses.size(); ++i)
    {
      brisko_status::StatusEstimate est;
      if (brisko_status::estimateStatus(poses[i].x - poses[i - 1].x, poses[i].y - poses[i - 1].y,
                                        poses[i].yaw - poses[i - 1].yaw, kTick, kWheelbase, &est))
        sum += est.speed + est.angle_deg;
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

void BM_StatusTick(benchmark::State& state)
{
  struct WirePose
  {
    ros::SerializedMessage x, y, yaw;
  };
  std::vector<WirePose> wire;
  for (const Pose& p : circle())
    wire.push_back({ wireFloat(p.x), wireFloat(p.y), wireFloat(p.yaw) });
  std::size_t bytes_out = 0;
  batch_timing::timeBatches(state, kBatch, [&] {
    double prev_x = readFloat(wire[0].x), prev_y = readFloat(wire[0].y), prev_yaw = readFloat(wire[0].yaw);
    for (std::size_t i = 1; i < wire.size(); ++i)
    {
      const double x = readFloat(wire[i].x), y = readFloat(wire[i].y), yaw = readFloat(wire[i].yaw);
      brisko_status::StatusEstimate est{ 0.0, 0.0 };
      brisko_status::estimateStatus(x - prev_x, y - prev_y, yaw - prev_yaw, kTick, kWheelbase, &est);
      const ros::Time stamp(1000.0 + kTick * static_cast<double>(i));
      bytes_out += wireStatus(stamp, est.speed, 0.0).num_bytes + wireStatus(stamp, 0.0, est.angle_deg).num_bytes;
      prev_x = x;
      prev_y = y;
      prev_yaw = yaw;
    }
  });
  benchmark::DoNotOptimize(bytes_out);
}
}  // namespace

BENCHMARK(BM_StatusEstimate)->Name("status/estimate_only/per_tick");
BENCHMARK(BM_StatusTick)->Name("status/decode_3_poses_estimate_encode_2/per_tick");

BENCHMARK_MAIN();
