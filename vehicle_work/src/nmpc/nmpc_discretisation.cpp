#include <vehicle_work/nmpc_discretisation.h>

#include <cmath>

namespace NMPC
{
namespace
{
constexpr int kAugmented = 6;  // x (4), delta, 1
constexpr int kTaylorTerms = 12;
constexpr double kScaledNorm = 0.25;  // the series is summed for ||M*dt/2^s|| below this

using Square = std::array<std::array<double, kAugmented>, kAugmented>;

Square multiply(const Square& a, const Square& b)
{
  Square p{};
  for (int i = 0; i < kAugmented; ++i)
    for (int k = 0; k < kAugmented; ++k)
      for (int j = 0; j < kAugmented; ++j)
        p[i][j] += a[i][k] * b[k][j];
  return p;
}

double rowSumNorm(const Square& a)
{
  double norm = 0.0;
  for (const auto& row : a)
  {
    double sum = 0.0;
    for (double v : row)
      sum += std::fabs(v);
    norm = std::fmax(norm, sum);
  }
  return norm;
}

// exp(a) by exp(a/2^s)^(2^s), the inner one by its Taylor series.
Square exponential(const Square& a)
{
  const double norm = rowSumNorm(a);
  const int squarings = norm > kScaledNorm ? static_cast<int>(std::ceil(std::log2(norm / kScaledNorm))) : 0;
  const double scale = std::ldexp(1.0, -squarings);
  Square scaled{}, term{}, sum{};
  for (int i = 0; i < kAugmented; ++i)
  {
    for (int j = 0; j < kAugmented; ++j)
      scaled[i][j] = a[i][j] * scale;
    term[i][i] = 1.0;
    sum[i][i] = 1.0;
  }
  for (int n = 1; n <= kTaylorTerms; ++n)
  {
    term = multiply(term, scaled);
    for (int i = 0; i < kAugmented; ++i)
      for (int j = 0; j < kAugmented; ++j)
      {
        term[i][j] /= n;
        sum[i][j] += term[i][j];
      }
  }
  for (int s = 0; s < squarings; ++s)
    sum = multiply(sum, sum);
  return sum;
}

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
  Square augmented{};
  for (int i = 0; i < 4; ++i)
  {
    for (int col = 0; col < 4; ++col)
      augmented[i][col] = dt * jac.A[i][col];
    augmented[i][4] = dt * jac.B[i];
    augmented[i][5] = dt * c[i];
  }
  const Square e = exponential(augmented);
  DiscreteStep step{};
  for (int i = 0; i < 4; ++i)
  {
    for (int col = 0; col < 4; ++col)
      step.Ad[i][col] = e[i][col];
    step.Bd[i] = e[i][4];
    step.cd[i] = e[i][5];
  }
  return step;
}
}  // namespace

DiscreteStep discretise(Discretisation rule, const ModelJacobians& jac, const ModelVector& c, double dt)
{
  return rule == Discretisation::kZeroOrderHold ? holdStep(jac, c, dt) : eulerStep(jac, c, dt);
}
}  // namespace NMPC
