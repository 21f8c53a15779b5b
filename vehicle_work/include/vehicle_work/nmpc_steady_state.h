#pragma once
// Steady cornering of the single-track car on a path of constant curvature
// kappa at speed v: the car stays on the path (e_y = 0) and its lateral
// states do not change. Then
//   r = v*kappa
//   dynamic model: r' = 0 and v_y' = 0, i.e. the axle forces carry the
//     centripetal force m*v*r in the ratio of the axle distances:
//       F_r(alpha_r) = m*v*r*l_f/(l_f + l_r),  F_f(alpha_f)*cos(delta) = m*v*r*l_r/(l_f + l_r)
//     which gives v_y from alpha_r and delta from alpha_f (each force inverted
//     on the rising side of its magic formula; a force beyond the tyre's peak
//     is held at the peak, so such a point is the closest the car can get);
//   kinematic model: delta = atan((l_f + l_r)*kappa), v_y = l_r*r;
//   heading error e_psi = -v_y/v, minus the sideslip as the model's
//     e_y' = v_y + v*e_psi sees it (atan(v_y/v) to first order): the car
//     points inside the bend by its sideslip, so that it moves along the path
//     and the model's lateral error stays 0.

#include <vehicle_work/nmpc_options.h>
#include <vehicle_work/nmpc_records.h>

namespace NMPC
{
// The steady point as a State: r, v_y, e_psi = -v_y/v, e_y = 0, v_x = v,
// steer_angle = delta. v must be positive.
State steadyCornering(const Model& model, PredictionModel kind, double v, double kappa);
}  // namespace NMPC
