// The simulator MPC node's parameters: the schema's built-in values against
// the one table of them below (a change to a default fails here; the MPC
// core's own table and builtin.yaml are held to it too), and the checks a
// value must pass, without a ROS master.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <node_support/profile_file.h>

#include <car_model/sim_params.h>

namespace
{
using Listing = std::vector<std::pair<std::string, double>>;

// Every parameter with its value as a number (bools 0/1), in the order read.
Listing list(SimControl::SimConfig config)
{
  // The config is taken by value, so the visitor can be given a pointer to a private copy. Fields
  // of type int, double and bool all go through the cast to double, which lets one table hold
  // them; the trailing pack swallows whatever else the schema passes for a parameter.
  Listing out;
  SimControl::visitSimParams(&config, [&](const char* name, auto* field, const auto&...)
                             { out.emplace_back(name, static_cast<double>(*field)); });
  return out;
}

// Adapts a config to the form ProfileFile::apply takes: a callable that receives apply's own
// visitor and runs it over the config's parameters. It holds only the pointer, so the config must
// outlive the returned callable.
auto visitorOf(SimControl::SimConfig* config)
{
  return [config](auto&& visit) { SimControl::visitSimParams(config, visit); };
}
}  // namespace

TEST(SimParams, DefaultsAreTheBuiltinValues)
{
  // The comparison covers names, values and order at once, so a parameter added, removed, renamed
  // or moved fails here as well as a changed default. Values are compared exactly, without a
  // tolerance, so M_PI / 6 has to come out as the same double on both sides.
  const Listing expected = {{"pred_horizon", 40},
                            {"control_horizon", 20},
                            {"dt", 0.01},
                            {"l_f", 0.125},
                            {"l_r", 0.125},
                            {"max_steer", M_PI / 6},
                            {"max_accel", 2.0},
                            {"min_accel", -2.0},
                            {"max_steer_rate", M_PI / 3},
                            {"max_jerk", 10.0},
                            {"w_position", 1.0},
                            {"w_angle", 0.1},
                            {"w_velocity", 0.025},
                            {"w_accel", 0.01},
                            {"w_steer", 0.01},
                            {"v_target", 2.0},
                            {"v_min", 0.5},
                            {"curvature_k", 150.0},
                            {"max_brake_accel", 0.25},
                            {"passes", 3},
                            {"pass_threshold", 0.01},
                            {"solver_verbose", 1},
                            {"solver_max_iter", 4000},
                            {"solver_eps_abs", 1e-3},
                            {"solver_eps_rel", 1e-3},
                            {"solver_warm_start", 1},
                            {"loop_rate", 50.0},
                            {"retry_period", 0.1},
                            {"max_reset_refusals", 10},
                            {"track_scale", 0.0025}};
  EXPECT_EQ(list(SimControl::SimConfig{}), expected);
  // Only the controller part is replaced; the fields outside it keep the defaults already checked
  // above, so a difference here comes from MPC::simulatorConfiguration().
  SimControl::SimConfig core;
  core.controller = MPC::simulatorConfiguration();
  EXPECT_EQ(list(core), expected) << "MPC::simulatorConfiguration() differs from the schema";
  // The defaults must also pass the rule check on the config as a whole, which answers with an
  // empty string when it refuses nothing.
  EXPECT_EQ(SimControl::simParamRuleRefusal(SimControl::SimConfig{}), "");
}

// builtin.yaml names every parameter, each at its default: loading it
// changes nothing.
TEST(SimParams, BuiltinProfileListsEveryParameterAtItsDefault)
{
  ProfileFile::Entries entries;
  std::string error;
  ASSERT_TRUE(ProfileFile::read(std::string(SIM_CONFIG_DIR) + "/builtin.yaml", &entries, &error)) << error;
  SimControl::SimConfig config;
  ASSERT_TRUE(ProfileFile::apply(entries, visitorOf(&config), &error)) << error;
  const Listing all = list(config);
  // Equal values alone would not reveal a parameter left out of the file, since it would simply
  // keep its default. The size check together with one entry found for each name shows that the
  // file has neither gaps nor extra names.
  EXPECT_EQ(all, list(SimControl::SimConfig{}));
  EXPECT_EQ(entries.size(), all.size());
  for (const auto& p : all)
    EXPECT_EQ(entries.count(p.first), 1u) << p.first << " missing from builtin.yaml";
}

// A value of another type, not finite or out of range is refused with the
// parameter's name, and nothing of the profile is applied; values at the
// bounds are taken.
TEST(SimParams, ChecksOfEachValue)
{
  struct Case
  {
    const char* name;
    // Keeps the XML-RPC type along with the value, because the checks depend on both: an integer 0
    // and a bool false are different cases for solver_verbose.
    XmlRpc::XmlRpcValue value;
    bool accepted;
  };
  // Numbers cross types only without loss: 12.0 is taken for the integer pred_horizon but 2.5 is
  // not, and the integer 1 is taken for dt, while the integer 0 is refused for a bool. Each value
  // is judged by itself here: pred_horizon 1 passes although control_horizon stays at 20. For
  // max_steer, M_PI / 2 (about 1.571) is still accepted and 1.6 is not; track_scale may be
  // negative but not 0.
  const std::vector<Case> cases = {{"pred_horizon", XmlRpc::XmlRpcValue(0), false},
                                   {"pred_horizon", XmlRpc::XmlRpcValue(1), true},
                                   {"control_horizon", XmlRpc::XmlRpcValue(-1), false},
                                   {"pred_horizon", XmlRpc::XmlRpcValue(2.5), false},
                                   {"pred_horizon", XmlRpc::XmlRpcValue(12.0), true},
                                   {"dt", XmlRpc::XmlRpcValue(std::nan("")), false},
                                   {"dt", XmlRpc::XmlRpcValue(0.0), false},
                                   {"dt", XmlRpc::XmlRpcValue(1), true},
                                   {"l_r", XmlRpc::XmlRpcValue(0.0), false},
                                   {"max_steer", XmlRpc::XmlRpcValue(M_PI / 2), true},
                                   {"max_steer", XmlRpc::XmlRpcValue(1.6), false},
                                   {"min_accel", XmlRpc::XmlRpcValue(0.5), true},
                                   {"max_accel", XmlRpc::XmlRpcValue(INFINITY), false},
                                   {"w_angle", XmlRpc::XmlRpcValue(-0.1), false},
                                   {"w_angle", XmlRpc::XmlRpcValue(0.0), true},
                                   {"v_target", XmlRpc::XmlRpcValue("fast"), false},
                                   {"v_target", XmlRpc::XmlRpcValue(0.0), false},
                                   {"passes", XmlRpc::XmlRpcValue(-1), false},
                                   {"passes", XmlRpc::XmlRpcValue(0), false},
                                   {"pred_horizon", XmlRpc::XmlRpcValue(400), false},
                                   {"w_angle", XmlRpc::XmlRpcValue(1e308), false},
                                   {"pass_threshold", XmlRpc::XmlRpcValue(-1.0), false},
                                   {"solver_verbose", XmlRpc::XmlRpcValue(0), false},
                                   {"solver_verbose", XmlRpc::XmlRpcValue(false), true},
                                   {"solver_max_iter", XmlRpc::XmlRpcValue(0), false},
                                   {"solver_eps_abs", XmlRpc::XmlRpcValue(-1e-3), false},
                                   {"loop_rate", XmlRpc::XmlRpcValue(0.0), false},
                                   {"retry_period", XmlRpc::XmlRpcValue(61.0), false},
                                   {"max_reset_refusals", XmlRpc::XmlRpcValue(0), false},
                                   {"track_scale", XmlRpc::XmlRpcValue(0.0), false},
                                   {"track_scale", XmlRpc::XmlRpcValue(-0.0025), true},
                                   {"no_such_parameter", XmlRpc::XmlRpcValue(1.0), false}};
  for (const Case& c : cases)
  {
    // The cast lets toXml() be called on the const case even where the library does not declare it
    // const.
    SCOPED_TRACE(std::string(c.name) + " = " + const_cast<XmlRpc::XmlRpcValue&>(c.value).toXml());
    // A valid w_velocity rides along with the value under test, to show whether a refusal also
    // holds back the good entries. Some of the refused parameters come before it in the schema's
    // order and others after it.
    const ProfileFile::Entries entries{{c.name, c.value}, {"w_velocity", XmlRpc::XmlRpcValue(0.5)}};
    SimControl::SimConfig config;
    std::string error;
    EXPECT_EQ(ProfileFile::apply(entries, visitorOf(&config), &error), c.accepted) << error;
    // The default is 0.025 and the profile asks for 0.5, so after a refusal 0.025 shows that
    // nothing was written, and after an accepted profile 0.5 shows that it was.
    EXPECT_EQ(config.controller.weights.w_velocity, c.accepted ? 0.5 : 0.025) << "all of the profile or nothing";
    // The unknown name no_such_parameter goes through this check too, so a name outside the schema
    // has to be reported and not skipped.
    if (!c.accepted)
    {
      EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
  }
}
