/*
 * Fills two complete parameter sets for the controller, each returned by value: horizons and step,
 * tyre and body model, hard limits, and cost weights. Both start from a zeroed Configuration, so a
 * field that gets no line here is 0.
 */
#include <vehicle_work/nmpc_configuration.h>

namespace NMPC
{
Configuration onVehicleConfiguration()
{
  // With N = 10 and Nc = 5 the QP has 6*10 + 5 = 65 variables and 6*10 + 2*5 = 70 rows.
  Configuration c{};
  c.parameters.pred_horizon = 10;
  c.parameters.control_horizon = 5;
  c.parameters.dt = 0.1;

  c.model.l_f = 0.19;
  c.model.l_r = 0.13;
  c.model.m = 4.5;
  c.model.D_f = 9.5;
  c.model.D_r = 9.5;
  c.model.B_f = 10.0;
  c.model.B_r = 10.0;
  c.model.C_f = 1.35;
  c.model.C_r = 1.3;
  c.model.E_f = -1.5;
  c.model.E_r = -1.5;
  // Has to stay l_f + l_r (0.19 + 0.13); nothing here derives it.
  c.model.wheelbase = 0.32;
  c.model.I_z = 0.11;

  c.constraint.max_steer = 0.6108652381980153;       // 35 deg
  // Times dt this bounds one move's change: 1.745 * 0.1 = 0.1745 rad, or 10 deg, so changing dt
  // changes that bound too.
  c.constraint.max_steer_rate = 1.7453292519943295;  // 100 deg/s
  c.constraint.max_lateral_error = 0.05;
  c.constraint.max_heading_error = 0.08726646259971647;  // 5 deg

  c.weights.w_yaw_rate = 0.0;
  c.weights.w_lateral_velocity = 0.5;
  c.weights.w_heading_error = 100.0;
  c.weights.w_lateral_error = 200.0;
  c.weights.w_steer = 5000.0;
  c.weights.w_heading_slack = 500.0;
  c.weights.w_lateral_slack = 500.0;
  return c;
}

Configuration benchConfiguration()
{
  Configuration c{};
  c.parameters.pred_horizon = 2;
  c.parameters.control_horizon = 1;
  c.parameters.dt = 0.05;

  c.model.l_f = 0.2;
  c.model.l_r = 0.12;
  c.model.m = 3.0;
  c.model.D_f = 7700.0;
  c.model.D_r = 4341.0;
  c.model.B_f = 10.0;
  c.model.B_r = 10.0;
  c.model.C_f = 1.35;
  c.model.C_r = 1.3;
  c.model.E_f = -1.5;
  c.model.E_r = -1.5;
  c.model.wheelbase = 0.32;
  c.model.I_z = 0.01;

  c.constraint.max_steer = 0.5235987755982988;       // 30 deg
  // With dt = 0.05 one move may change by 0.0873 rad, or 5 deg.
  c.constraint.max_steer_rate = 1.7453292519943295;  // 100 deg/s
  c.constraint.max_lateral_error = 0.1;
  c.constraint.max_heading_error = 0.08726646259971647;  // 5 deg

  c.weights.w_yaw_rate = 0.0;
  c.weights.w_lateral_velocity = 0.5;
  c.weights.w_heading_error = 1.0;
  c.weights.w_lateral_error = 2.0;
  c.weights.w_steer = 3000.0;
  c.weights.w_heading_slack = 150.0;
  c.weights.w_lateral_slack = 300.0;
  return c;
}
}  // namespace NMPC
