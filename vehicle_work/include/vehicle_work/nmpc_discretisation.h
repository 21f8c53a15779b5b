#pragma once
// One model step of the NMPC as a discrete affine map
//   x_{k+1} = Ad*x_k + Bd*delta + cd
// from the continuous affine model x' = A*x + B*delta + c that the
// linearisation gives (c = fbar - A*xbar - B*dbar), for delta held over dt.

#include <array>

#include <vehicle_work/nmpc_model.h>
#include <vehicle_work/nmpc_options.h>

namespace NMPC
{
struct DiscreteStep
{
  std::array<ModelVector, 4> Ad;
  ModelVector Bd;
  ModelVector cd;
};

// kExplicitEuler: Ad = I + dt*A, Bd = dt*B, cd = dt*c.
// kZeroOrderHold: [[Ad, Bd, cd], [0, 1, 0], [0, 0, 1]] = exp(dt*[[A, B, c], [0, 0, 0], [0, 0, 0]]),
// by Eigen's matrix exponential (scaling and squaring of a Pade
// approximant; exact to rounding for the stiff, fast lateral modes of a slow
// car, where Euler diverges).
DiscreteStep discretise(Discretisation rule, const ModelJacobians& jac, const ModelVector& c, double dt);
}  // namespace NMPC
