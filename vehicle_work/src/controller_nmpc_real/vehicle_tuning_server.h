#pragma once
// Runtime tuning of the on-vehicle node through dynamic_reconfigure
// (cfg/VehicleTuning.cfg): the cost weights, v_target and the look-ahead
// step. The server's callbacks run in the loop's spin, so a change lands
// between two ticks. Its first call only reports what the parameters already
// set, and is not applied again.

#include <dynamic_reconfigure/server.h>
#include <ros/ros.h>
#include <vehicle_work/VehicleTuningConfig.h>

#include "vehicle_tick.h"

namespace VehicleWork
{
inline VehicleTuning tuningOf(const vehicle_work::VehicleTuningConfig& c)
{
  return {{c.w_yaw_rate, c.w_lateral_velocity, c.w_heading_error, c.w_lateral_error, c.w_steer, c.w_heading_slack,
           c.w_lateral_slack},
          c.w_steer_change,
          c.v_target,
          c.dt};
}

class TuningServer
{
public:
  explicit TuningServer(VehicleTick* tick) : tick_(tick), server_(ros::NodeHandle("~"))
  {
    server_.setCallback([this](const vehicle_work::VehicleTuningConfig& c, uint32_t) { onChange(c); });
  }

private:
  void onChange(const vehicle_work::VehicleTuningConfig& c)
  {
    if (first_)
    {
      first_ = false;
      return;
    }
    if (tick_->retune(tuningOf(c)))
      ROS_INFO("tuning: v_target %g, dt %g, weights %g %g %g %g %g %g %g, w_steer_change %g", c.v_target, c.dt,
               c.w_yaw_rate, c.w_lateral_velocity, c.w_heading_error, c.w_lateral_error, c.w_steer, c.w_heading_slack,
               c.w_lateral_slack, c.w_steer_change);
    else
      ROS_WARN("tuning refused (a weight below 0 or not finite, or v_target or dt not positive): kept as it was");
  }

  VehicleTick* tick_;
  dynamic_reconfigure::Server<vehicle_work::VehicleTuningConfig> server_;
  bool first_ = true;
};
}  // namespace VehicleWork
