// The simulator MPC node's parameters: their defaults pinned to the built-in
// values (a change to a default fails here), in the order the node reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sim_params.h"

TEST(SimParams, DefaultsAreTheBuiltinValues)
{
  std::vector<std::pair<std::string, double>> listed;
  SimControl::SimConfig config;
  SimControl::visitSimParams(&config, [&](const char* name, auto* field, const auto&...) {
    listed.emplace_back(name, static_cast<double>(*field));
  });
  const std::vector<std::pair<std::string, double>> expected = {
      {"pred_horizon", 40},     {"control_horizon", 20},      {"dt", 0.01},          {"l_f", 0.125},
      {"l_r", 0.125},           {"max_steer", M_PI / 6},      {"max_accel", 2.0},    {"min_accel", -2.0},
      {"max_steer_rate", M_PI / 3}, {"max_jerk", 10.0},       {"w_position", 1.0},   {"w_angle", 0.1},
      {"w_velocity", 0.025},    {"w_accel", 0.01},            {"w_steer", 0.01},     {"v_target", 2.0},
      {"v_min", 0.5},           {"curvature_k", 150.0},       {"max_brake_accel", 0.25}, {"passes", 3},
      {"pass_threshold", 0.01}, {"loop_rate", 50.0},          {"retry_period", 0.1}, {"track_scale", 0.0025}};
  EXPECT_EQ(listed, expected);
}

// What the node refuses, by the same checks (a horizon below 1, a scale of 0,
// a negative weight, a value that is not finite).
TEST(SimParams, RefusedValues)
{
  struct Case
  {
    const char* name;
    XmlRpc::XmlRpcValue value;
  };
  const std::vector<Case> cases = {{"pred_horizon", XmlRpc::XmlRpcValue(0)},
                                   {"track_scale", XmlRpc::XmlRpcValue(0.0)},
                                   {"w_angle", XmlRpc::XmlRpcValue(-0.1)},
                                   {"dt", XmlRpc::XmlRpcValue(std::nan(""))},
                                   {"v_target", XmlRpc::XmlRpcValue("fast")}};
  for (const Case& c : cases)
  {
    SimControl::SimConfig config;
    std::string why;
    SimControl::visitSimParams(&config, [&](const char* name, auto* field, const auto&... check) {
      if (c.name == std::string(name))
        why = node_support::convertParam(c.value, check..., field);
    });
    EXPECT_FALSE(why.empty()) << c.name;
  }
}
