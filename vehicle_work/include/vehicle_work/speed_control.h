#pragma once
// Speed PID of the on-vehicle node and an LMS estimator of the lateral
// dynamics (lateral velocity and yaw rate) of a car.

#include <utility>

#include <Eigen/Core>

// Discrete PID on the speed error with a fixed step of 0.02 s:
//   out = kp*e + ki*integral*0.02 + kd*(e - prev_error)/0.02
// where `integral` is the sum of the raw errors of the earlier calls, kept
// within [-1, 1] after each addition.
class pid_speed
{
public:
  pid_speed(double kp, double ki, double kd);

  // One step for the error e (reference speed minus speed, m/s).
  double pid_control(double error);

  double kp_;
  double ki_;
  double kd_;
  double prev_error_;  // error of the previous call
  double integral_;    // sum of the errors, within [-1, 1]
};

// Linear single-track model of (v_y, r) with steering input, discretised by
// explicit Euler over T = 0.02 s, plus an additive disturbance d adapted by a
// least-mean-squares rule:
//   prediction  x^ = A x + B steer + C d
//   innovation  e  = y - x^
//   d_next      = d + gain*C*e
//   new state   x  = A x + B steer + C d_next
// with, at speed v (C_f, C_r cornering stiffnesses, a = l_f, b = l_r):
//   A = [[1 - T(C_f+C_r)/(m v),      T(-v - (C_f a - C_r b)/(m v))],
//        [-T(C_f a - C_r b)/(I v),   1 - T(C_r b^2 + C_f a^2)/(I v)]]
//   B = [T C_f/m, T C_f a/I]
// The vehicle constants are those of a passenger car and fixed here.
class lms_filter
{
public:
  explicit lms_filter(const Eigen::Matrix2d& gain);

  // Sets A_ and B_ for the longitudinal speed v_x, m/s (must not be 0).
  void set_model(double v_x);
  // predicted_state_ = A_*state_ + B_*steer + C_*disturbance_.
  void calculate_next_state(double steer);
  // Correction with the measured (v_y, r); returns the new state_ (v_y, r).
  std::pair<double, double> solution_ans(const Eigen::Vector2d& measured, double steer);

  Eigen::Matrix2d gain_;
  Eigen::Matrix2d A_;
  Eigen::Vector2d B_;
  Eigen::Matrix2d C_;
  Eigen::Vector2d error_;
  Eigen::Vector2d state_;
  Eigen::Vector2d predicted_state_;
  Eigen::Vector2d disturbance_;
  Eigen::Vector2d disturbance_next_;
  double cornering_front_;  // N/rad
  double cornering_rear_;   // N/rad
  double l_f_;              // m
  double l_r_;              // m
  double mass_;             // kg
  double inertia_z_;        // kg m^2
  double sample_time_;      // s
};
