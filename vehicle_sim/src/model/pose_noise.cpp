/*
 * Scales draws from one shared unit normal sequence, in the order x, y, yaw; switching one
 * deviation to zero therefore shifts the draws the other gets.
 */
#include "vehicle_sim/pose_noise.h"

namespace vehicle_sim
{

PoseNoise::PoseNoise(const PoseNoiseParams& params) : params_(params), engine_(params.seed) {}

PoseOffset PoseNoise::sample()
{
  PoseOffset offset;
  if (params_.position_stddev > 0.0)
  {
    offset.dx = params_.position_stddev * unit_(engine_);
    offset.dy = params_.position_stddev * unit_(engine_);
  }
  if (params_.yaw_stddev > 0.0)
    offset.dyaw = params_.yaw_stddev * unit_(engine_);
  return offset;
}

}  // namespace vehicle_sim
