#include <vehicle_work/nmpc_steady_state.h>

#include <cmath>

#include <vehicle_work/nmpc_model.h>

namespace NMPC
{
namespace
{
constexpr double kLargestSlip = 1.5;  // rad, where a tyre without a peak (C <= 1) is held
constexpr int kNewtonSteps = 30;
constexpr double kForceTolerance = 1e-9;  // N
constexpr int kSteerRefinements = 8;

// Slip angle (>= 0) of the tyre's peak force: C*atan(Phi) = pi/2, found by
// bisection on Phi, which rises with alpha for the curvature factors E < 1
// that tyres have.
double peakSlip(const TyreCoefficients& tyre)
{
  if (!(tyre.C > 1.0))
    return kLargestSlip;
  const double phi_peak = std::tan(M_PI / (2.0 * tyre.C));
  double lo = 0.0, hi = kLargestSlip;
  if (magicFormulaPhi(tyre, hi) <= phi_peak)
    return hi;
  for (int i = 0; i < 60; ++i)
  {
    const double mid = 0.5 * (lo + hi);
    (magicFormulaPhi(tyre, mid) < phi_peak ? lo : hi) = mid;
  }
  return lo;
}

// The slip angle whose force is `force`, on the rising side [-peak, peak] of
// the magic formula (odd in alpha); a force beyond the peak gives the peak.
// Newton steps kept inside a shrinking bracket.
double slipForForce(const TyreCoefficients& tyre, double force, double peak)
{
  const double target = std::fabs(force);
  if (tyreForce(tyre, peak) <= target)
    return std::copysign(peak, force);
  double lo = 0.0, hi = peak;
  const double initial_slope = tyreForceDerivative(tyre, 0.0);
  double alpha = initial_slope > 0.0 ? std::fmin(target / initial_slope, peak) : 0.5 * peak;
  for (int i = 0; i < kNewtonSteps; ++i)
  {
    const double residual = tyreForce(tyre, alpha) - target;
    if (std::fabs(residual) < kForceTolerance)
      break;
    (residual < 0.0 ? lo : hi) = alpha;
    const double slope = tyreForceDerivative(tyre, alpha);
    double next = slope > 0.0 ? alpha - residual / slope : 0.5 * (lo + hi);
    if (!(next > lo && next < hi))
      next = 0.5 * (lo + hi);
    alpha = next;
  }
  return std::copysign(alpha, force);
}

State steadyDynamic(const Model& model, double v, double r)
{
  const double wheelbase = model.l_f + model.l_r;
  const double centripetal = model.m * v * r;
  const TyreCoefficients front = frontTyre(model);
  const TyreCoefficients rear = rearTyre(model);
  const double alpha_r = slipForForce(rear, centripetal * model.l_f / wheelbase, peakSlip(rear));
  // alpha_r = -atan((v_y - l_r*r)/v)
  const double v_y = model.l_r * r - v * std::tan(alpha_r);
  const double front_flow = std::atan((v_y + model.l_f * r) / v);
  const double front_peak = peakSlip(front);
  double delta = front_flow;
  for (int i = 0; i < kSteerRefinements; ++i)
  {
    const double alpha_f = slipForForce(front, centripetal * model.l_r / wheelbase / std::cos(delta), front_peak);
    delta = alpha_f + front_flow;
  }
  return {r, v_y, -v_y / v, 0.0, v, delta};
}
}  // namespace

State steadyCornering(const Model& model, PredictionModel kind, double v, double kappa)
{
  const double r = v * kappa;
  if (kind == PredictionModel::kKinematic)
  {
    const double v_y = model.l_r * r;
    return {r, v_y, -v_y / v, 0.0, v, std::atan((model.l_f + model.l_r) * kappa)};
  }
  return steadyDynamic(model, v, r);
}
}  // namespace NMPC
