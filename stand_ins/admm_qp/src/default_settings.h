// Default settings of the solver and the fixed constants of the algorithm.
#pragma once

#include <osqp.h>

namespace admm_qp
{

constexpr c_float kDefaultRho = 0.1;
constexpr c_float kDefaultSigma = 1e-6;
constexpr c_int kDefaultMaxIter = 4000;
constexpr c_float kDefaultEpsAbs = 1e-3;
constexpr c_float kDefaultEpsRel = 1e-3;
constexpr c_float kDefaultEpsPrimInf = 1e-4;
constexpr c_float kDefaultEpsDualInf = 1e-4;
constexpr c_float kDefaultAlpha = 1.6;
constexpr c_int kDefaultScalingIterations = 10;
constexpr c_int kDefaultCheckTermination = 25;
// Rho is re-estimated on a fixed iteration schedule, never on elapsed time,
// so the same data always give the same iterates. An interval of 0 in the
// settings means this one (the termination check interval).
constexpr c_int kDefaultAdaptiveRhoInterval = 25;
constexpr c_float kDefaultAdaptiveRhoTolerance = 5.0;
constexpr c_float kDefaultAdaptiveRhoFraction = 0.4;
constexpr c_float kDefaultDelta = 1e-6;
constexpr c_int kDefaultPolishRefineIter = 3;

constexpr c_float kRhoMin = 1e-6;
constexpr c_float kRhoMax = 1e6;
// Equality rows get this multiple of rho; a row is one when its scaled
// bounds are closer than kEqualityTolerance.
constexpr c_float kRhoEqualityFactor = 1e3;
constexpr c_float kEqualityTolerance = 1e-4;
// Ruiz equilibration keeps every scaling factor within these limits; a norm
// below the lower one leaves its row or column unscaled.
constexpr c_float kMinScaling = 1e-4;
constexpr c_float kMaxScaling = 1e4;
// Guard against division by zero in ratios of norms.
constexpr c_float kDivisionGuard = 1e-30;
// When the iteration limit is reached, the termination tests are repeated
// with tolerances relaxed by this factor ("inaccurate" statuses).
constexpr c_float kInaccurateFactor = 10.0;

}  // namespace admm_qp
