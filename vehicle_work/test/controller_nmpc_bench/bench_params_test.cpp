// The bench NMPC node's parameters: the schema's built-in values against the
// one table of them below (and the NMPC core's bench table, and the committed
// builtin.yaml), and its profile files.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <node_support/profile_file.h>
#include <vehicle_work/bench_params.h>

namespace
{
using Listing = std::map<std::string, double>;

// The config comes in by value because the visitor takes a non-const pointer. A temporary such as
// BenchConfig{} can then be listed, and the caller's object stays as it was.
Listing list(VehicleWork::BenchConfig config)
{
  Listing out;
  // Every field becomes a double, so flags read 0 or 1 and counts compare with the same table as
  // the gains. The trailing arguments of the visitor are ignored. emplace keeps the first value if
  // a name is visited twice, so a duplicate name does not show up as an extra entry.
  VehicleWork::visitBenchParams(
      &config, [&](const char* name, auto* field, const auto&...) { out.emplace(name, static_cast<double>(*field)); });
  return out;
}

// Lays a profile file over the values already in *config, so callers start from a fresh
// BenchConfig. The EXPECT prints the reader's error text, and the returned flag lets the caller's
// ASSERT end the test before it checks a half-loaded config.
bool applyProfile(const std::string& name, VehicleWork::BenchConfig* config, ProfileFile::Entries* entries)
{
  std::string error;
  // The order matters: read fills *entries, which apply then consumes. The && skips apply when
  // reading failed, so the error printed is the one from the step that broke.
  const bool ok = ProfileFile::read(std::string(BENCH_CONFIG_DIR) + "/" + name, entries, &error) &&
                  ProfileFile::apply(
                      *entries, [config](auto&& visit) { VehicleWork::visitBenchParams(config, visit); }, &error);
  EXPECT_TRUE(ok) << error;
  return ok;
}
}  // namespace

// A change to a default (in the schema) fails here.
TEST(BenchParams, DefaultsAreTheBuiltinValues)
{
  // Maps compare by key as well as by value, so adding, removing or renaming a parameter fails
  // here too, not just changing a number. The comparison is exact, with no tolerance, which is why
  // the angles are written out to full double precision.
  const Listing expected = {{"v_target", 1},
                            {"path_pose_dt", 0.05},
                            {"min_speed", 0.01},
                            {"min_estimate_dt", 1e-06},
                            {"jump_limit", 0.5235987755982988},
                            {"passes", 3},
                            {"pass_threshold", 0.01},
                            {"min_path_poses", 2},
                            {"goal_distance", 0.25},
                            {"goal_progress", 0.9},
                            {"progress_step", 5.0},
                            {"goal_track_distance", 0.5},
                            {"nearest_eps", 1e-08},
                            {"loop_rate", 50},
                            {"startup_pause", 0.5},
                            {"delivery_pause", 0.3},
                            {"reference_from_track", 0},
                            {"body_frame_estimate", 0},
                            {"console_lines", 1},
                            {"pred_horizon", 2},
                            {"control_horizon", 1},
                            {"dt", 0.05},
                            {"l_f", 0.2},
                            {"l_r", 0.12},
                            {"m", 3},
                            {"D_f", 7700},
                            {"D_r", 4341},
                            {"B_f", 10},
                            {"B_r", 10},
                            {"C_f", 1.35},
                            {"C_r", 1.3},
                            {"E_f", -1.5},
                            {"E_r", -1.5},
                            {"wheelbase", 0.32},
                            {"I_z", 0.01},
                            {"max_steer", 0.5235987755982988},
                            {"max_steer_rate", 1.7453292519943295},
                            {"max_lateral_error", 0.1},
                            {"max_heading_error", 0.08726646259971647},
                            {"w_yaw_rate", 0},
                            {"w_lateral_velocity", 0.5},
                            {"w_heading_error", 1},
                            {"w_lateral_error", 2},
                            {"w_steer", 3000},
                            {"w_heading_slack", 150},
                            {"w_lateral_slack", 300},
                            {"zero_order_hold", 0},
                            {"steady_cornering", 0},
                            {"kinematic_model", 0},
                            {"kinematic_lag", 0.05},
                            {"steady_state_references", 0},
                            {"steer_change_cost", 0},
                            {"w_steer_change", 0},
                            {"solver_verbose", 1},
                            {"solver_max_iter", 4000},
                            {"solver_eps_abs", 0.001},
                            {"solver_eps_rel", 0.001},
                            {"solver_warm_start", 1}};
  EXPECT_EQ(list(VehicleWork::BenchConfig{}), expected);
  VehicleWork::BenchConfig core;
  // Just the controller part is replaced and the other fields keep their schema defaults, so a
  // mismatch in the next check comes from the core's configuration.
  core.controller = NMPC::benchConfiguration();
  EXPECT_EQ(list(core), expected) << "NMPC::benchConfiguration() differs from the schema";
  EXPECT_EQ(VehicleWork::benchParamRuleRefusal(VehicleWork::BenchConfig{}), "");
}

TEST(BenchParams, BuiltinProfileListsEveryParameterAtItsDefault)
{
  VehicleWork::BenchConfig config;
  ProfileFile::Entries entries;
  ASSERT_TRUE(applyProfile("builtin.yaml", &config, &entries));
  EXPECT_EQ(list(config), list(VehicleWork::BenchConfig{}));
  // The value check above cannot notice a parameter left out of the file, because that field would
  // simply keep its default. Comparing the number of entries with the number of listed parameters
  // catches it.
  EXPECT_EQ(entries.size(), list(config).size());
}

TEST(BenchParams, TrackingProfileTurnsTheOptionsOn)
{
  VehicleWork::BenchConfig config;
  ProfileFile::Entries entries;
  ASSERT_TRUE(applyProfile("tracking.yaml", &config, &entries));
  EXPECT_EQ(VehicleWork::benchParamRuleRefusal(config), "");
  EXPECT_TRUE(config.reference_from_track);
  EXPECT_TRUE(config.body_frame_estimate);
  // The built-in table has 2 and 1 for these horizons, so 10 and 5 can only have come from the
  // file.
  EXPECT_EQ(config.controller.parameters.pred_horizon, 10);
  EXPECT_EQ(config.controller.parameters.control_horizon, 5);
  EXPECT_EQ(config.nmpc_options.model, NMPC::PredictionModel::kKinematic);
  // Both of these are 1 in the built-in table, so the profile is also shown to switch a flag off.
  EXPECT_FALSE(config.solver.verbose);
  EXPECT_FALSE(config.console_lines);
}
