#pragma once
// Helpers of the controller tests: a configured controller, the set of matrix
// positions of its QP, and the pass count the iterative controller prints.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <qp_layer_testing/qp_positions.h>
#include <vehicle_work/nmpc.h>

#include "nmpc_test_configs.h"

namespace NmpcTest
{
template <typename ControllerType>
void configure(ControllerType* controller, int N, int Nc, double dt = 0.1)
{
  NMPC::Parameters parameters{N, Nc, dt};
  controller->initialize(parameters, onVehicleModel(), onVehicleConstraint(), onVehicleWeights());
}

using qp_layer_testing::Positions;
using qp_layer_testing::positionsOf;

// Recognisable values that a refused call must leave in place.
constexpr double kUntouchedSteer = 123.0;

inline NMPC::ControlOutput untouchedOutput()
{
  return {777, kUntouchedSteer};
}

inline std::vector<NMPC::State> untouchedPrediction()
{
  return {NMPC::State{1, 2, 3, 4, 5, 6}};
}

inline void expectUntouched(const NMPC::ControlOutput& out, const std::vector<NMPC::State>& predicted)
{
  EXPECT_EQ(out.steer, kUntouchedSteer);
  ASSERT_EQ(predicted.size(), 1u);
  EXPECT_EQ(predicted[0].r, 1.0);
  EXPECT_EQ(predicted[0].steer_angle, 6.0);
}
}  // namespace NmpcTest
