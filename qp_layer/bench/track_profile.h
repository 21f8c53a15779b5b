// A closed test track for the QP benchmarks, given by its curvature along
// the arc length and integrated into world poses once:
//     kappa(s) = 0.25 sin(2 pi s / 20) + 0.15 sin(2 pi s / 7)   [1/m]
// with the speed limit of the vehicle_work planner,
//     v_limit(s) = min(sqrt(6.37 / |kappa(s)|), 30)              [m/s].
#pragma once

#include <cmath>
#include <vector>

namespace qp_bench {

struct TrackPoint {
  double x, y, yaw, kappa, v_limit;
};

class TrackProfile {
 public:
  static constexpr double kStep = 0.01;  // m between table entries

  explicit TrackProfile(double length) {
    const double two_pi = 2.0 * M_PI;
    double x = 0.0, y = 0.0, yaw = 0.0;
    for (double s = 0.0; s <= length; s += kStep) {
      const double kappa = 0.25 * std::sin(two_pi * s / 20.0) + 0.15 * std::sin(two_pi * s / 7.0);
      const double v = kappa == 0.0 ? 30.0 : std::fmin(std::sqrt(6.37 / std::fabs(kappa)), 30.0);
      points_.push_back(TrackPoint{x, y, yaw, kappa, v});
      x += kStep * std::cos(yaw);
      y += kStep * std::sin(yaw);
      yaw += kStep * kappa;
    }
  }

  // Point at arc length s (wrapping past the end).
  const TrackPoint& at(double s) const {
    const double length = kStep * static_cast<double>(points_.size() - 1);
    s = std::fmod(s, length);
    if (s < 0.0) s += length;
    return points_[static_cast<std::size_t>(s / kStep)];
  }

 private:
  std::vector<TrackPoint> points_;
};

}  // namespace qp_bench
