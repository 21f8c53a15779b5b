#pragma once
// One-tick vehicle model of the on-vehicle node, and the pose record the
// vehicle_work nodes share.

// Car state, copied by value.
struct vehicleState
{
  double x;    // position x, track frame, m
  double y;    // position y, m
  double v_x;  // longitudinal speed, m/s
  double v_y;  // lateral velocity in the vehicle frame, m/s
  double yaw;  // heading, rad
  double r;    // yaw rate, rad/s
};

// Advances the car by dt seconds. Position and heading follow the kinematic
// single-track rule at v_x; lateral velocity and yaw rate follow the dynamic
// single-track model with magic-formula tyres at u = max(v_x, 0.05):
//   x'   = x + v_x*cos(yaw)*dt,  y' = y + v_x*sin(yaw)*dt
//   yaw' = yaw + v_x/wheelbase*tan(steer)*dt          (not wrapped)
//   alpha_f = steer - atan((v_y + l_f*r)/u),  alpha_r = -atan((v_y - l_r*r)/u)
//   F_a = D_a*sin(C_a*atan(B_a*alpha - E_a*(B_a*alpha - atan(B_a*alpha))))
//   v_y' = v_y + dt*((cos(steer)*F_f + F_r)/m - u*r),   limited to [-10, 10] m/s
//   r'   = r + dt*(l_f*F_f*cos(steer) - l_r*F_r)/I_z,    limited to [-15, 15] rad/s
//   v_x' = v_x
// Units: s, m, rad, m/s, rad/s, kg, kg m^2; steer is the front-wheel angle.
vehicleState update_state(double dt, double x, double y, double yaw, double v_y, double r, double steer, double v_x,
                          double wheelbase, double l_f, double l_r, double B_f, double B_r, double C_f, double C_r,
                          double D_f, double D_r, double E_f, double E_r, double m, double I_z);
