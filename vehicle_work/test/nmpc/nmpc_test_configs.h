#pragma once
// Controller configurations of the on-vehicle and the bench node, and
// reference data shaped as the vehicle_work planner hands it over.

#include <cmath>
#include <vector>

#include <planner_core/pose_stamped.h>
#include <vehicle_work/nmpc_configuration.h>
#include <vehicle_work/nmpc_records.h>

namespace NmpcTest
{
// The production tables, as the nodes use them.
inline NMPC::Parameters onVehicleParameters()
{
  return NMPC::onVehicleConfiguration().parameters;
}

inline NMPC::Model onVehicleModel()
{
  return NMPC::onVehicleConfiguration().model;
}

inline NMPC::HardConstraint onVehicleConstraint()
{
  return NMPC::onVehicleConfiguration().constraint;
}

inline NMPC::CostFunctionWeights onVehicleWeights()
{
  return NMPC::onVehicleConfiguration().weights;
}

inline NMPC::Model benchModel()
{
  return NMPC::benchConfiguration().model;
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
