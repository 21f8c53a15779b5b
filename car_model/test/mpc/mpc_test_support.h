#pragma once
// Simulator configuration of the linear MPC and helpers of its tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <controller_mpc/mpc.h>

namespace MpcTest
{
inline MPC::Parameters simulatorParameters()
{
  return {40, 20, 0.01};
}

inline MPC::Model simulatorModel()
{
  return {0.125, 0.125};
}

inline MPC::HardConstraint simulatorConstraint()
{
  return {M_PI / 6.0, 2.0, -2.0, M_PI / 3.0, 10.0};
}

inline MPC::CostFunctionWeights simulatorWeights()
{
  // w_position, w_angle, w_velocity, w_accel, w_steer
  return {1.0, 0.1, 0.025, 0.01, 0.01};
}

template <typename ControllerType>
void configure(ControllerType* controller, int N = 40, int Nc = 20)
{
  controller->initialize({N, Nc, 0.01}, simulatorModel(), simulatorConstraint(), simulatorWeights());
}

// n reference poses as the car_model planner samples them: a straight line
// through (x0, y0) with heading yaw, at speed v, pose j at arc length v*(j+1)*dt.
inline std::vector<PathPlanner::PoseStamped> straightReference(int n, double x0, double y0, double yaw, double v,
                                                               double dt = 0.01)
{
  std::vector<PathPlanner::PoseStamped> poses;
  for (int j = 0; j < n; ++j)
  {
    const double s = v * (j + 1) * dt;
    poses.push_back({x0 + s * std::cos(yaw), y0 + s * std::sin(yaw), yaw, v, (j + 1) * dt});
  }
  return poses;
}

// The same along an arc of radius R from the origin, heading 0 there,
// turning left (turn = 1) or right (turn = -1).
inline std::vector<PathPlanner::PoseStamped> arcReference(int n, double R, double turn, double v, double dt = 0.01)
{
  std::vector<PathPlanner::PoseStamped> poses;
  for (int j = 0; j < n; ++j)
  {
    const double theta = v * (j + 1) * dt / R;
    poses.push_back({R * std::sin(theta), turn * R * (1.0 - std::cos(theta)), turn * theta, v, (j + 1) * dt});
  }
  return poses;
}

// Value of the P entry at (i, i); NaN when there is none.
template <typename Matrix>
double diagonalEntry(const Matrix& matrix, int i)
{
  for (const auto& element : matrix.elements_)
  {
    if (element.r == i && element.c == i)
    {
      return element.v;
    }
  }
  return NAN;
}

constexpr double kUntouched = 123.0;

inline MPC::ControlOutput untouchedOutput()
{
  return {777, kUntouched, kUntouched};
}

inline std::vector<MPC::State> untouchedPrediction()
{
  return {MPC::State{1, 2, 3, 4, 5, 6}};
}

inline void expectUntouched(const MPC::ControlOutput& out, const std::vector<MPC::State>& predicted)
{
  EXPECT_EQ(out.steer, kUntouched);
  EXPECT_EQ(out.accel, kUntouched);
  ASSERT_EQ(predicted.size(), 1u);
  EXPECT_EQ(predicted[0].x, 1.0);
  EXPECT_EQ(predicted[0].accel, 6.0);
}
}  // namespace MpcTest
