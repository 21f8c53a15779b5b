// The on-vehicle node's parameters: the schema's built-in values against
// the one table of them below, the files made from the schema (builtin.yaml,
// the tuning class) against the schema's checks, the profiles, and what the
// checks and rules refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <node_support/profile_file.h>
#include <vehicle_work/VehicleTuningConfig.h>
#include <vehicle_work/vehicle_params.h>

namespace
{
using Listing = std::map<std::string, double>;

// Every visited parameter with its value as a number (bools 0/1).
Listing list(VehicleWork::VehicleConfig config)
{
  // The config comes in by value, so the visitor gets a writable pointer to a copy and the
  // caller's config stays as it is.
  Listing out;
  // One generic lambda takes double, int and bool fields alike, because the cast brings them all
  // to double; the trailing pack swallows whatever range arguments come with a parameter. emplace
  // keeps the first value if a name is visited twice.
  VehicleWork::visitVehicleParams(
      &config, [&](const char* name, auto* field, const auto&...) { out.emplace(name, static_cast<double>(*field)); });
  return out;
}

// Adapts a config to the shape ProfileFile::apply takes: a callable that is handed a visitor and
// runs it over the parameters of that config. Only the pointer is captured, so the config must
// outlive the returned lambda.
auto visitorOf(VehicleWork::VehicleConfig* config)
{
  return [config](auto&& visit) { VehicleWork::visitVehicleParams(config, visit); };
}

// Reads a profile from the directory the build passes in as VEHICLE_CONFIG_DIR. ASSERT_TRUE can't
// be used in a function that returns a value, so a failed read marks the test as failed but still
// returns, and the caller goes on with whatever entries there are.
ProfileFile::Entries readProfile(const std::string& name)
{
  ProfileFile::Entries entries;
  std::string error;
  EXPECT_TRUE(ProfileFile::read(std::string(VEHICLE_CONFIG_DIR) + "/" + name, &entries, &error)) << error;
  return entries;
}

// The built-in values of the on-vehicle node, written once: a change to a
// default (in the schema) fails here.
const Listing kBuiltin = {{"v_target", 0.6},
                          {"curvature_k", 5000.0},
                          {"v_min", 0.1},
                          {"max_brake_accel", 0.2},
                          {"tick_dt", 0.02},
                          {"loop_rate", 50.0},
                          {"initial_x", 6.0},
                          {"initial_y", 3.5},
                          {"initial_yaw", 1.6346073395508895},
                          {"pid_kp", 30.0},
                          {"pid_ki", 30.0},
                          {"pid_kd", 0.0},
                          {"accel_limit", 5.0},
                          {"passes", 6},
                          {"pass_threshold", 0.01},
                          {"model_noise_std", 0.2},
                          {"model_noise_seed", 1},
                          {"max_speed_feedback", 5.0},
                          {"steer_range_limit", M_PI / 2},
                          {"steer_jump_limit", M_PI / 3},
                          {"goal_distance", 1.2},
                          {"goal_progress", 0.9},
                          {"progress_step", 5.0},
                          {"goal_track_distance", 0.5},
                          {"reference_at_model_speed", 0},
                          {"anchor_at_previous_command", 0},
                          {"pose_timeout", 0.0},
                          {"max_track_error", 0.0},
                          {"track_error_ticks", 5},
                          {"max_unsolved_ticks", 0},
                          {"console_lines", 1},
                          {"speed_profile", 0},
                          {"grip", 3.5},
                          {"grip_fraction", 1.0},
                          {"profile_v_max", 3.0},
                          {"profile_accel", 2.0},
                          {"profile_brake", 2.0},
                          {"lateral_jerk", 0.0},
                          {"profile_min_speed", 0.3},
                          {"drive_lag", 0.1},
                          {"estimate_filter_tau", 0.0},
                          {"resample_spacing", 0.0},
                          {"drive_loops", 0},
                          {"laps", 0},
                          {"pred_horizon", 10},
                          {"control_horizon", 5},
                          {"dt", 0.1},
                          {"l_f", 0.19},
                          {"l_r", 0.13},
                          {"m", 4.5},
                          {"D_f", 9.5},
                          {"D_r", 9.5},
                          {"B_f", 10.0},
                          {"B_r", 10.0},
                          {"C_f", 1.35},
                          {"C_r", 1.3},
                          {"E_f", -1.5},
                          {"E_r", -1.5},
                          {"wheelbase", 0.32},
                          {"I_z", 0.11},
                          {"max_steer", 0.6108652381980153},
                          {"max_steer_rate", 1.7453292519943295},
                          {"max_lateral_error", 0.05},
                          {"max_heading_error", 0.08726646259971647},
                          {"w_yaw_rate", 0.0},
                          {"w_lateral_velocity", 0.5},
                          {"w_heading_error", 100.0},
                          {"w_lateral_error", 200.0},
                          {"w_steer", 5000.0},
                          {"w_heading_slack", 500.0},
                          {"w_lateral_slack", 500.0},
                          {"zero_order_hold", 0},
                          {"steady_cornering", 0},
                          {"kinematic_model", 0},
                          {"kinematic_lag", 0.05},
                          {"steady_state_references", 0},
                          {"steer_change_cost", 0},
                          {"w_steer_change", 0.0},
                          {"solver_verbose", 1},
                          {"solver_max_iter", 4000},
                          {"solver_eps_abs", 1e-3},
                          {"solver_eps_rel", 1e-3},
                          {"solver_warm_start", 1}};
}  // namespace

// The config's defaults, the NMPC core's own table of the car and the
// committed builtin.yaml all hold the built-in values; builtin.yaml names
// every parameter.
TEST(VehicleParams, DefaultsAreTheBuiltinValues)
{
  // Map equality compares the names, their number and the exact doubles, so a parameter added to
  // the schema without a row in kBuiltin fails just as a changed default does.
  EXPECT_EQ(list(VehicleWork::VehicleConfig{}), kBuiltin);

  // Only the controller part is replaced. The other fields keep the schema's defaults, which the
  // check above has compared already, so a mismatch here points at the core's table.
  VehicleWork::VehicleConfig core;
  core.controller = NMPC::onVehicleConfiguration();
  EXPECT_EQ(list(core), kBuiltin) << "NMPC::onVehicleConfiguration() differs from the schema";

  const ProfileFile::Entries entries = readProfile("builtin.yaml");
  // This config already holds the defaults before the file is applied, so a parameter missing from
  // builtin.yaml would still compare equal below. The comparison of the entry count with kBuiltin
  // is what shows such a gap.
  VehicleWork::VehicleConfig loaded;
  std::string error;
  ASSERT_TRUE(ProfileFile::apply(entries, visitorOf(&loaded), &error)) << error;
  EXPECT_EQ(list(loaded), kBuiltin);
  EXPECT_EQ(entries.size(), kBuiltin.size());
  // The defaults must also satisfy the rules between parameters, for example control_horizon 5 <=
  // pred_horizon 10, v_target 0.6 <= max_speed_feedback 5.0, and 6 passes * 10 steps = 60 <= 100.
  EXPECT_EQ(VehicleWork::vehicleParamRuleRefusal(VehicleWork::VehicleConfig{}), "");
}

// The tuning class made from the schema: its defaults are the built-in
// values and its ranges are those of the start-up checks, parameter by
// parameter, and it holds exactly the tunable parameters.
TEST(VehicleParams, TuningRangesAreTheStartupChecks)
{
  using Tuning = vehicle_work::VehicleTuningConfig;
  // Collects the range of each tunable parameter by name. The visitor takes only double*, so a
  // tunable parameter of another type would not compile here.
  std::map<std::string, node_support::DoubleRange> checks;
  VehicleWork::VehicleConfig config;
  VehicleWork::visitVehicleTunableParams(
      &config, [&](const char* name, double*, const node_support::DoubleRange& range) { checks[name] = range; });
  // Three whole config objects hold the minima, maxima and defaults; each description in the loop
  // picks its own field out of all three.
  const Tuning lo = Tuning::__getMin__(), hi = Tuning::__getMax__(), dflt = Tuning::__getDefault__();
  std::map<std::string, bool> seen;
  for (const auto& d : Tuning::__getParamDescriptions__())
  {
    // Both assertions have to come before the reads below: any_cast<double> throws on another
    // type, and checks[d->name] would insert an empty range for an unknown name, which would also
    // upset the size comparison after the loop.
    ASSERT_EQ(d->type, "double") << d->name;
    ASSERT_EQ(checks.count(d->name), 1u) << d->name << " is in the tuning class but not tunable";
    boost::any v;
    d->getValue(lo, v);
    EXPECT_EQ(boost::any_cast<double>(v), checks[d->name].lo) << d->name;
    d->getValue(hi, v);
    EXPECT_EQ(boost::any_cast<double>(v), checks[d->name].hi) << d->name;
    d->getValue(dflt, v);
    EXPECT_EQ(boost::any_cast<double>(v), kBuiltin.at(d->name)) << d->name;
    seen[d->name] = true;
  }
  // The loop has shown that whatever is in the tuning class is tunable; equal sizes give the other
  // direction, that no tunable parameter is left out of the class.
  EXPECT_EQ(seen.size(), checks.size());
  // Two empty sets would pass the size comparison as 0 == 0, so a few known names are looked up as
  // well.
  for (const char* name : {"v_target", "dt", "w_lateral_error", "w_steer_change"})
    EXPECT_EQ(seen.count(name), 1u) << name;
}

// Applies tracking.yaml on top of the defaults, as a partial profile is meant to be used. Several
// expected values differ from the built-in ones, such as passes 1 against 6 and model_noise_std
// 0.0 against 0.2, so they can only come from the file.
TEST(VehicleParams, TrackingProfileTurnsTheOptionsOn)
{
  VehicleWork::VehicleConfig config;
  std::string error;
  ASSERT_TRUE(ProfileFile::apply(readProfile("tracking.yaml"), visitorOf(&config), &error)) << error;
  EXPECT_EQ(VehicleWork::vehicleParamRuleRefusal(config), "");
  EXPECT_TRUE(config.reference_at_model_speed);
  EXPECT_TRUE(config.anchor_at_previous_command);
  EXPECT_EQ(config.passes, 1);
  EXPECT_FALSE(config.solver.verbose);
  EXPECT_EQ(config.nmpc_options.discretisation, NMPC::Discretisation::kZeroOrderHold);
  EXPECT_EQ(config.nmpc_options.linearisation, NMPC::Linearisation::kSteadyCornering);
  EXPECT_EQ(config.nmpc_options.model, NMPC::PredictionModel::kKinematic);
  EXPECT_TRUE(config.nmpc_options.steer_change_cost);
  // 0.6 is also the built-in value, so this holds as long as the profile leaves the speed alone.
  EXPECT_EQ(config.v_target, 0.6) << "the speed is the launch file's v_target";
  EXPECT_EQ(config.model_noise_std, 0.0) << "the model noise makes the steering jitter";
  EXPECT_FALSE(config.console_lines);
}

// Checks the racing numbers as greater than 0 and not as exact figures, so the profile can be
// retuned without touching this test. The built-in value of each of them is 0, so passing means
// that the profile sets it.
TEST(VehicleParams, RacingProfileDrivesTheSpeedProfileWithItsStopsOn)
{
  VehicleWork::VehicleConfig config;
  std::string error;
  ASSERT_TRUE(ProfileFile::apply(readProfile("racing.yaml"), visitorOf(&config), &error)) << error;
  EXPECT_EQ(VehicleWork::vehicleParamRuleRefusal(config), "");
  EXPECT_TRUE(config.speed_profile);
  EXPECT_GT(config.estimate_filter_tau, 0.0);
  EXPECT_GT(config.resample_spacing, 0.0);
  EXPECT_TRUE(config.drive_loops);
  EXPECT_EQ(config.nmpc_options.model, NMPC::PredictionModel::kDynamic);
  EXPECT_GT(config.safety.pose_timeout, 0.0);
  EXPECT_GT(config.safety.max_track_error, 0.0);
  EXPECT_GT(config.safety.max_unsolved_ticks, 0);
}

// A value that is not of the parameter's type, not finite, out of range or
// beyond what the car can do is refused with the parameter's name, and
// nothing is applied; values that pass one by one but break a rule between
// parameters are refused by the rule.
TEST(VehicleParams, RefusedValuesNameTheParameter)
{
  // The XmlRpcValue carries the type as well as the number, so a case can be wrong by type alone.
  struct Case
  {
    const char* name;
    XmlRpc::XmlRpcValue value;
  };
  // Some cases fail by type: 2.5 for the integer pred_horizon, the integer 1 for the bool
  // zero_order_hold, a string for v_target. 1e308 is still finite, so a finiteness check lets it
  // through and the range has to refuse it.
  const std::vector<Case> cases = {{"pred_horizon", XmlRpc::XmlRpcValue(0)},
                                   {"pred_horizon", XmlRpc::XmlRpcValue(400)},
                                   {"control_horizon", XmlRpc::XmlRpcValue(-1)},
                                   {"pred_horizon", XmlRpc::XmlRpcValue(2.5)},
                                   {"dt", XmlRpc::XmlRpcValue(std::nan(""))},
                                   {"dt", XmlRpc::XmlRpcValue(0.0)},
                                   {"passes", XmlRpc::XmlRpcValue(0)},
                                   {"v_target", XmlRpc::XmlRpcValue("fast")},
                                   {"v_target", XmlRpc::XmlRpcValue(99.0)},
                                   {"v_target", XmlRpc::XmlRpcValue(1e308)},
                                   {"max_steer", XmlRpc::XmlRpcValue(3.0)},
                                   {"E_f", XmlRpc::XmlRpcValue(-100.0)},
                                   {"C_r", XmlRpc::XmlRpcValue(-1.3)},
                                   {"w_steer", XmlRpc::XmlRpcValue(-1.0)},
                                   {"w_steer", XmlRpc::XmlRpcValue(1e308)},
                                   {"zero_order_hold", XmlRpc::XmlRpcValue(1)},
                                   {"goal_progress", XmlRpc::XmlRpcValue(1.5)},
                                   {"solver_max_iter", XmlRpc::XmlRpcValue(0)},
                                   {"model_noise_std", XmlRpc::XmlRpcValue(INFINITY)},
                                   {"model_noise_std", XmlRpc::XmlRpcValue(1e308)},
                                   {"no_such_parameter", XmlRpc::XmlRpcValue(1.0)}};
  for (const Case& c : cases)
  {
    // A valid v_min of 0.3 travels with each bad entry. If apply stored values while still
    // checking others, 0.3 could be left in the config in place of the built-in 0.1.
    ProfileFile::Entries entries{{c.name, c.value}, {"v_min", XmlRpc::XmlRpcValue(0.3)}};
    VehicleWork::VehicleConfig config;
    std::string error;
    EXPECT_FALSE(ProfileFile::apply(entries, visitorOf(&config), &error)) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_EQ(config.v_min, 0.1) << "nothing applied";
  }

  // Each set breaks one rule, partly against built-in values: 4 < 5 for the horizons, both
  // tolerances 0, a feedback limit of 0.5 below v_target 0.6, and 6 passes * 20 = 120 > 100. In
  // the last set control_horizon 10 <= 20 holds, so the passes rule is the one that refuses.
  const std::vector<ProfileFile::Entries> broken = {
      {{"pred_horizon", XmlRpc::XmlRpcValue(4)}, {"control_horizon", XmlRpc::XmlRpcValue(5)}},
      {{"solver_eps_abs", XmlRpc::XmlRpcValue(0.0)}, {"solver_eps_rel", XmlRpc::XmlRpcValue(0.0)}},
      {{"max_speed_feedback", XmlRpc::XmlRpcValue(0.5)}},
      {{"pred_horizon", XmlRpc::XmlRpcValue(20)}, {"control_horizon", XmlRpc::XmlRpcValue(10)}}};
  // Matched to the sets above by index, so both lists must keep the same order and length. These
  // are pieces of the refusal text; rewording a rule's message means changing them here.
  const std::vector<std::string> named = {"control_horizon <= pred_horizon", "solver_eps_abs",
                                          "v_target <= max_speed_feedback", "passes * pred_horizon <= 100"};
  for (std::size_t i = 0; i < broken.size(); ++i)
  {
    VehicleWork::VehicleConfig config;
    std::string error;
    // The values must be accepted one by one first, otherwise the refusal below would not show
    // that the rule between parameters caught them.
    ASSERT_TRUE(ProfileFile::apply(broken[i], visitorOf(&config), &error)) << error;
    EXPECT_NE(VehicleWork::vehicleParamRuleRefusal(config).find(named[i]), std::string::npos) << named[i];
  }
}
