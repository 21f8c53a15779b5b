/*
 * Models yaw rate and lateral velocity as first-order lags, with time constant tau, towards their
 * kinematic cornering values; the path-error rates and Jacobian rows are shared with the tyre
 * model. tau must not be zero.
 */
#include <vehicle_work/nmpc_kinematic_model.h>

#include <cmath>

namespace NMPC
{
ModelVector evaluateKinematicModel(const Model& model, const State& point, double v, double kappa, double tau)
{
  const double r_kinematic = v * std::tan(point.steer_angle) / (model.l_f + model.l_r);
  return {(r_kinematic - point.r) / tau, (model.l_r * r_kinematic - point.v_y) / tau, headingErrorRate(point, v, kappa),
          lateralErrorRate(point, v)};
}

ModelJacobians evaluateKinematicJacobians(const Model& model, const State& point, double v, double kappa, double tau)
{
  const double cos_delta = std::cos(point.steer_angle);
  // d tan(delta)/d delta is 1/cos^2(delta), hence the squared cosine below.
  const double d_r_d_delta = v / ((model.l_f + model.l_r) * cos_delta * cos_delta);
  ModelJacobians j{};
  j.A[0][0] = -1.0 / tau;
  j.B[0] = d_r_d_delta / tau;
  j.A[1][1] = -1.0 / tau;
  j.B[1] = model.l_r * d_r_d_delta / tau;
  pathErrorJacobianRows(point, v, kappa, &j);
  return j;
}
}  // namespace NMPC
