#pragma once
// Kinematic single-track model of the NMPC in path-error coordinates: tyres
// that do not slip, so the yaw rate and the lateral velocity at the centre of
// gravity follow from the speed and the steering angle (L = l_f + l_r). They
// reach those values through a first-order lag of time constant tau, which
// keeps the QP's four states and stands for the steering servo:
//   r'     = (v*tan(delta)/L - r) / tau
//   v_y'   = (l_r*v*tan(delta)/L - v_y) / tau
//   e_psi', e_y' as in the dynamic model (nmpc_model.h)
// B for the first two rows: v/(L*tau*cos^2 delta) and l_r times that.

#include <vehicle_work/nmpc_model.h>

namespace NMPC
{
ModelVector evaluateKinematicModel(const Model& model, const State& point, double v, double kappa, double tau);
ModelJacobians evaluateKinematicJacobians(const Model& model, const State& point, double v, double kappa, double tau);
}  // namespace NMPC
