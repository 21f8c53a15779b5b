#pragma once
// Controller configurations of the on-vehicle and the bench node, and
// reference data shaped as the vehicle_work planner hands it over.

#include <cmath>
#include <vector>

#include <planner_core/pose_stamped.h>
#include <vehicle_work/nmpc_records.h>

namespace NmpcTest
{
inline NMPC::Parameters onVehicleParameters()
{
  return {10, 5, 0.1};
}

inline NMPC::Model onVehicleModel()
{
  NMPC::Model m{};
  m.l_f = 0.19;
  m.l_r = 0.13;
  m.m = 4.5;
  m.D_f = 9.5;
  m.D_r = 9.5;
  m.B_f = 10.0;
  m.B_r = 10.0;
  m.C_f = 1.35;
  m.C_r = 1.3;
  m.E_f = -1.5;
  m.E_r = -1.5;
  m.wheelbase = 0.32;
  m.I_z = 0.11;
  return m;
}

inline NMPC::HardConstraint onVehicleConstraint()
{
  return {0.6108652381980153, 1.7453292519943295, 0.05, 0.08726646259971647};
}

inline NMPC::CostFunctionWeights onVehicleWeights()
{
  return {0.0, 0.5, 100.0, 200.0, 5000.0, 500.0, 500.0};
}

inline NMPC::Model benchModel()
{
  NMPC::Model m = onVehicleModel();
  m.l_f = 0.2;
  m.l_r = 0.12;
  m.m = 3.0;
  m.D_f = 7700.0;
  m.D_r = 4341.0;
  m.I_z = 0.01;
  return m;
}

// Speed limit of the planner's table for a curvature: min(sqrt(6.37/|kappa|), 30) m/s.
inline double speedLimit(double kappa)
{
  return kappa == 0.0 ? 30.0 : std::fmin(std::sqrt(6.370000000000001 / std::fabs(kappa)), 30.0);
}

// n reference poses along a path of constant curvature, paced by its speed
// limit, with the matching curvature list.
struct Reference
{
  std::vector<PathPlanner::PoseStamped> poses;
  std::vector<double> curvature;
};

inline Reference constantCurvatureReference(int n, double kappa, double dt, double speed)
{
  Reference ref;
  for (int i = 0; i < n; ++i)
  {
    ref.poses.push_back({0.0, 0.0, 0.0, speed, i * dt});
    ref.curvature.push_back(kappa);
  }
  return ref;
}

inline Reference plannerReference(int n, double kappa, double dt)
{
  return constantCurvatureReference(n, kappa, dt, speedLimit(kappa));
}
}  // namespace NmpcTest
