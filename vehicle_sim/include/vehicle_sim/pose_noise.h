// Gaussian measurement noise on the published pose, reproducible by seed.
//
// Each sample draws independent zero-mean normal offsets for x, y (standard
// deviation position_stddev, m) and yaw (yaw_stddev, rad). A zero standard
// deviation gives exactly 0 and draws nothing, so a noiseless setup is exact.
#pragma once

#include <random>

namespace vehicle_sim
{

struct PoseNoiseParams
{
  double position_stddev = 0.0;  // m
  double yaw_stddev = 0.0;       // rad
  unsigned seed = 1;
};

struct PoseOffset
{
  double dx = 0, dy = 0, dyaw = 0;
};

class PoseNoise
{
public:
  explicit PoseNoise(const PoseNoiseParams& params);
  PoseOffset sample();

private:
  PoseNoiseParams params_;
  std::mt19937 engine_;
  std::normal_distribution<double> unit_{0.0, 1.0};
};

}  // namespace vehicle_sim
