#include <vehicle_work/speed_control.h>

#include <algorithm>

namespace
{
constexpr double kPidStep = 0.02;       // s
constexpr double kIntegralLimit = 1.0;  // bound of the error sum
}  // namespace

pid_speed::pid_speed(double kp, double ki, double kd) : kp_(kp), ki_(ki), kd_(kd), prev_error_(0.0), integral_(0.0) {}

double pid_speed::pid_control(double error)
{
  // The integral term uses the sum as it stood before this call.
  const double out = kp_ * error + ki_ * integral_ * kPidStep + kd_ * (error - prev_error_) / kPidStep;
  prev_error_ = error;
  integral_ = std::clamp(integral_ + error, -kIntegralLimit, kIntegralLimit);
  return out;
}
