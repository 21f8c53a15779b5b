// The racing options of the on-vehicle tick: the motion estimate without
// its limits and its low-pass filter, the reference paced by the speed
// profile with the command a drive lag ahead, and the tick driving on the
// profile's speed instead of v_target.
#include "profile_reference.h"
#include "reference_at_speed.h"
#include "vehicle_cycle.h"
#include "vehicle_tick.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_directory.h"

namespace
{
using namespace VehicleCycle;
const double kNoRest = std::numeric_limits<double>::infinity();

TEST(UnclippedEstimate, KeepsWhatTheLimitsCut)
{
  // 0.1 m and 0.04 rad in one 0.02 s tick, 0.06 m sideways: 5.8 m/s, 2 rad/s.
  const MotionEstimate clipped = estimateMotion(0.1, 0.06, 0.04, 0.0, 0.0, 0.0, 0.02, 0.0);
  const MotionEstimate raw = estimateMotionUnclipped(0.1, 0.06, 0.04, 0.0, 0.0, 0.0, 0.02, 0.0);
  const double v = std::hypot(0.1, 0.06) / 0.02;
  EXPECT_DOUBLE_EQ(raw.v_x, v);
  EXPECT_DOUBLE_EQ(raw.r, 2.0);
  EXPECT_DOUBLE_EQ(raw.v_y, v * std::tan(std::atan2(0.06, 0.1) - 0.04));
  EXPECT_EQ(clipped.v_x, 2.0);
  EXPECT_EQ(clipped.r, 1.0);
  EXPECT_EQ(clipped.v_y, 0.5);
}

TEST(MotionFilter, FirstEstimateAsItIsThenFirstOrderLag)
{
  MotionFilter filter(0.05);
  const MotionEstimate first = filter.filter({1.0, 0.2, -0.5}, 0.02);
  EXPECT_EQ(first.v_x, 1.0);
  EXPECT_EQ(first.v_y, 0.2);
  EXPECT_EQ(first.r, -0.5);
  const double gain = 0.02 / 0.07;
  const MotionEstimate second = filter.filter({2.0, 0.0, 0.5}, 0.02);
  EXPECT_DOUBLE_EQ(second.v_x, 1.0 + gain * 1.0);
  EXPECT_DOUBLE_EQ(second.v_y, 0.2 - gain * 0.2);
  EXPECT_DOUBLE_EQ(second.r, -0.5 + gain * 1.0);
  // Held at a constant input it settles there.
  MotionEstimate e{};
  for (int i = 0; i < 200; ++i)
    e = filter.filter({3.0, 0.1, 0.2}, 0.02);
  EXPECT_NEAR(e.v_x, 3.0, 1e-12);
  EXPECT_NEAR(e.r, 0.2, 1e-12);
}

class OnTestTrack : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_EQ(VehicleWork::loadVehicleTrack(TEST_C_TRACK, &planner_, 0.1), VehicleWork::TrackLoad::ok);
  }
  ScratchDirectory scratch_;
  PathPlanner::Planner planner_;
};

// The profile covers the whole track; the reference poses lie v_j dt apart
// along it, each at the profile's speed (at least the least speed), and the
// command is the profile's speed a lag ahead.
TEST_F(OnTestTrack, ReferencePacedByTheProfile)
{
  SpeedProfile::Limits limits;
  limits.grip_fraction = 0.8;
  SpeedProfile::Profile profile;
  ASSERT_TRUE(trackProfile(planner_, limits, false, &profile));
  EXPECT_NEAR(profile.length, planner_.lengthOfSpline(0.0, planner_.spline_max_t_), 1e-9);
  EXPECT_EQ(profile.parameter.back(), planner_.spline_max_t_);
  EXPECT_EQ(profile.v.front(), 0.0);
  EXPECT_EQ(profile.v.back(), 0.0);

  std::vector<PathPlanner::PoseStamped> path;
  std::vector<double> curvature;
  const double dt = 0.1, min_speed = 0.3, lag = 0.2;
  for (double at : {0.0, 0.3, 0.6})  // of the track's parameter range
  {
    const double t = at * planner_.spline_max_t_;
    const double x = planner_.spline_x_(t), y = planner_.spline_y_(t);
    const ProfileReference r =
        referenceOnProfile(&planner_, profile, x, y, {dt, 9, min_speed, lag, kNoRest, 2.0}, &path, &curvature);
    ASSERT_EQ(path.size(), 9u);
    ASSERT_EQ(curvature.size(), 9u);
    EXPECT_NEAR(r.s0, planner_.lengthOfSpline(0.0, planner_.nearest_t_), 1e-3);
    double s = r.s0;
    for (std::size_t j = 0; j < path.size(); ++j)
    {
      SCOPED_TRACE(j);
      EXPECT_NEAR(path[j].v, std::max(profile.speedAt(s), min_speed), 1e-9);
      EXPECT_DOUBLE_EQ(path[j].t, j * dt);
      if (j > 0)
      {
        const double chord = std::hypot(path[j].x - path[j - 1].x, path[j].y - path[j - 1].y);
        EXPECT_NEAR(chord, path[j - 1].v * dt, 0.01 * path[j - 1].v * dt + 1e-3);
      }
      s += path[j].v * dt;
    }
    EXPECT_DOUBLE_EQ(r.speed_command, std::max(profile.speedAt(r.s0 + lag * path[0].v), min_speed));
  }
}

// With the speed profile on, the tick commands the profile's speed (never
// v_target) and refuses limits that give no profile.
TEST_F(OnTestTrack, TickCommandsTheProfilesSpeed)
{
  VehicleWork::VehicleConfig config;
  config.speed_profile = true;
  config.v_target = 0.6;
  VehicleWork::VehicleTick tick(config, planner_);
  ASSERT_EQ(tick.problem(), "");
  const SpeedProfile::Profile& profile = tick.speedProfile();
  ASSERT_FALSE(profile.empty());
  const double t = 0.5 * planner_.spline_max_t_;
  tick.onPose(planner_.spline_x_(t), planner_.spline_y_(t), 0.0, 0.0);
  const VehicleWork::VehicleRecord rec = tick.step(0.02);
  EXPECT_NEAR(rec.track_s, planner_.lengthOfSpline(0.0, t), 0.02);
  EXPECT_DOUBLE_EQ(rec.profile_speed, std::max(profile.speedAt(rec.track_s), config.profile_min_speed));
  EXPECT_DOUBLE_EQ(rec.speed_command, std::max(profile.speedAt(rec.track_s + config.drive_lag * rec.profile_speed),
                                               config.profile_min_speed));
  EXPECT_GT(rec.speed_command, 1.0);  // the middle of the track is no 0.6 m/s crawl

  config.profile.grip_fraction = 0.0;
  VehicleWork::VehicleTick refused(config, planner_);
  EXPECT_NE(refused.problem(), "");
}
// A closed track (last point = first) driven as a loop: one heading and one
// curvature where it closes, that of the track there, and the profile wraps
// round; without the option the natural ends are straight (the built-in
// track).
TEST(DriveLoops, OneHeadingAndCurvatureAtTheJoin)
{
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  {
    // An ellipse of 2 m by 1 m, 60 points, closed.
    std::FILE* f = std::fopen("ellipse.txt", "w");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i <= 60; ++i)
    {
      const double a = 2.0 * M_PI * (i % 60) / 60.0;
      std::fprintf(f, "%.9f %.9f\n", 2.0 * std::cos(a), std::sin(a));
    }
    std::fclose(f);
  }
  struct Join
  {
    double heading_gap, curvature_gap;
  };
  auto join = [](const PathPlanner::Planner& p)
  {
    const double t1 = p.spline_max_t_;
    const double h0 = std::atan2(p.spline_y_.derivative(0.0), p.spline_x_.derivative(0.0));
    const double h1 = std::atan2(p.spline_y_.derivative(t1), p.spline_x_.derivative(t1));
    return Join{std::fabs(std::remainder(h1 - h0, 2.0 * M_PI)),
                std::fabs(splineCurvature(p, t1) - splineCurvature(p, 0.0))};
  };
  for (double spacing : {0.0, 0.1})
  {
    SCOPED_TRACE(spacing);
    PathPlanner::Planner loop, natural;
    ASSERT_EQ(VehicleWork::loadVehicleTrack("ellipse.txt", &loop, spacing, true), VehicleWork::TrackLoad::ok);
    ASSERT_EQ(VehicleWork::loadVehicleTrack("ellipse.txt", &natural, spacing, false), VehicleWork::TrackLoad::ok);
    EXPECT_TRUE(loop.closed_track_);
    EXPECT_FALSE(natural.closed_track_);
    EXPECT_LT(join(loop).heading_gap, 1e-9);
    EXPECT_LT(join(loop).curvature_gap, 1e-6);
    // The ellipse's tip bends at a / b^2 = 2 1/m; natural ends leave it straight there.
    EXPECT_NEAR(splineCurvature(loop, 0.0), 2.0, 0.2);
    EXPECT_LT(std::fabs(splineCurvature(natural, 0.0)), 1e-9);

    SpeedProfile::Profile profile;
    ASSERT_TRUE(trackProfile(loop, SpeedProfile::Limits{}, loop.closed_track_, &profile));
    EXPECT_TRUE(profile.closed);
    EXPECT_EQ(profile.v.front(), profile.v.back());
    EXPECT_GT(profile.v.front(), 0.0);  // a loop does not stop at its join
  }
}
}  // namespace
