/*
 * Turns the linearised continuous model x' = A*x + B*delta + c into one step x+ = Ad*x + Bd*delta
 * + cd, by forward Euler or by a matrix exponential that holds delta and c constant over dt.
 */
#include <vehicle_work/nmpc_discretisation.h>

#include <cmath>

#include <unsupported/Eigen/MatrixFunctions>

namespace NMPC
{
namespace
{
constexpr int kAugmented = 6;  // x (4), delta, 1

using Square = Eigen::Matrix<double, kAugmented, kAugmented>;

DiscreteStep eulerStep(const ModelJacobians& jac, const ModelVector& c, double dt)
{
  DiscreteStep step{};
  for (int i = 0; i < 4; ++i)
  {
    for (int col = 0; col < 4; ++col)
      step.Ad[i][col] = (col == i ? 1.0 : 0.0) + dt * jac.A[i][col];
    step.Bd[i] = dt * jac.B[i];
    step.cd[i] = dt * c[i];
  }
  return step;
}

DiscreteStep holdStep(const ModelJacobians& jac, const ModelVector& c, double dt)
{
  // Rows 4 and 5 stay zero, so delta and the 1 do not change over the step. Columns 4 and 5 of the
  // exponential then give Bd and cd without inverting A, which is singular at zero curvature.
  Square augmented = Square::Zero();
  for (int i = 0; i < 4; ++i)
  {
    for (int col = 0; col < 4; ++col)
      augmented(i, col) = dt * jac.A[i][col];
    augmented(i, 4) = dt * jac.B[i];
    augmented(i, 5) = dt * c[i];
  }
  const Square e = augmented.exp();
  DiscreteStep step{};
  for (int i = 0; i < 4; ++i)
  {
    for (int col = 0; col < 4; ++col)
      step.Ad[i][col] = e(i, col);
    step.Bd[i] = e(i, 4);
    step.cd[i] = e(i, 5);
  }
  return step;
}
}  // namespace

DiscreteStep discretise(Discretisation rule, const ModelJacobians& jac, const ModelVector& c, double dt)
{
  return rule == Discretisation::kZeroOrderHold ? holdStep(jac, c, dt) : eulerStep(jac, c, dt);
}
}  // namespace NMPC
