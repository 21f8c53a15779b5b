/*
 * Tracks a two-element vehicle state with a linear model plus a disturbance learned from the
 * prediction error. Each step calls set_model, as A_ and B_ start at zero, then
 * calculate_next_state, then solution_ans with the same steer.
 */
#include <vehicle_work/speed_control.h>

lms_filter::lms_filter(const Eigen::Matrix2d& gain)
    : gain_(gain),
      A_(Eigen::Matrix2d::Zero()),
      B_(Eigen::Vector2d::Zero()),
      C_(Eigen::Matrix2d::Identity()),
      error_(Eigen::Vector2d::Zero()),
      state_(Eigen::Vector2d::Zero()),
      predicted_state_(Eigen::Vector2d::Zero()),
      disturbance_(Eigen::Vector2d::Zero()),
      disturbance_next_(Eigen::Vector2d::Zero()),
      cornering_front_(78939.0),
      cornering_rear_(44493.0),
      l_f_(1.015),
      l_r_(1.895),
      mass_(1270.0),
      inertia_z_(1536.7),
      sample_time_(0.02)
{
}

void lms_filter::set_model(double v_x)
{
  const double T = sample_time_;
  const double c_f = cornering_front_;
  const double c_r = cornering_rear_;
  const double a = l_f_;
  const double b = l_r_;
  const double m = mass_;
  const double I = inertia_z_;
  const double v = v_x;
  // One Euler step of sample_time_ seconds; v_x is a divisor here and must not be zero.
  A_(0, 0) = 1.0 - T * (c_f + c_r) / (m * v);
  A_(0, 1) = T * (-v - (c_f * a - c_r * b) / (m * v));
  A_(1, 0) = -T * (c_f * a - c_r * b) / (I * v);
  A_(1, 1) = 1.0 - T * (c_r * b * b + c_f * a * a) / (I * v);
  B_(0) = T * c_f / m;
  B_(1) = T * c_f * a / I;
}

void lms_filter::calculate_next_state(double steer)
{
  predicted_state_ = A_ * state_ + B_ * steer + C_ * disturbance_;
}

std::pair<double, double> lms_filter::solution_ans(const Eigen::Vector2d& measured, double steer)
{
  error_ = measured - predicted_state_;
  disturbance_next_ = disturbance_ + gain_ * C_ * error_;
  // Starts again from the old state, now with the corrected disturbance. As C_ is the identity,
  // the result equals the prediction plus gain_ times the error.
  state_ = A_ * state_ + B_ * steer + C_ * disturbance_next_;
  disturbance_ = disturbance_next_;
  return {state_(0), state_(1)};
}
