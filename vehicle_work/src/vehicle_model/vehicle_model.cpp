/*
 * Advances a single-track car by one explicit Euler step. Position and yaw follow the kinematic
 * relations at constant v_x, while lateral velocity and yaw rate come from slip angles, tyre
 * forces and rates computed in turn by the NMPC helpers. The rates use the incoming state, so the
 * order of the assignments to next does not affect the result.
 */
#include <vehicle_work/vehicle_model.h>

#include <algorithm>
#include <cmath>

#include <vehicle_work/nmpc_single_track.h>

namespace
{
// The tyre model divides by the speed; below this it is held here.
constexpr double kMinTyreModelSpeed = 0.05;   // m/s
constexpr double kMaxLateralVelocity = 10.0;  // m/s
constexpr double kMaxYawRate = 15.0;          // rad/s
}  // namespace

vehicleState update_state(double dt, double x, double y, double yaw, double v_y, double r, double steer, double v_x,
                          double wheelbase, double l_f, double l_r, double B_f, double B_r, double C_f, double C_r,
                          double D_f, double D_r, double E_f, double E_r, double m, double I_z)
{
  vehicleState next{};
  next.x = x + v_x * std::cos(yaw) * dt;
  next.y = y + v_x * std::sin(yaw) * dt;
  // Yaw is not wrapped here, so it may grow past pi over several turns.
  next.yaw = yaw + (v_x / wheelbase) * std::tan(steer) * dt;
  next.v_x = v_x;

  // The floor serves the tyre model alone; the pose above moves with v_x itself, so a car at rest
  // stays in place.
  const double u = std::max(v_x, kMinTyreModelSpeed);
  const NMPC::AxleGeometry axles{l_f, l_r};
  const NMPC::SlipAngles alpha = NMPC::slipAngles(axles, steer, v_y, r, u);
  const double front_force = NMPC::tyreForce({B_f, C_f, D_f, E_f}, alpha.front);
  const double rear_force = NMPC::tyreForce({B_r, C_r, D_r, E_r}, alpha.rear);
  const NMPC::LateralRates rates = NMPC::lateralRates(axles, m, I_z, steer, r, u, front_force, rear_force);

  // For example v_y = 9.9, a rate of 20 and dt = 0.02 give 10.3, held at 10.
  next.v_y = std::clamp(v_y + dt * rates.v_y_dot, -kMaxLateralVelocity, kMaxLateralVelocity);
  next.r = std::clamp(r + dt * rates.r_dot, -kMaxYawRate, kMaxYawRate);
  return next;
}
