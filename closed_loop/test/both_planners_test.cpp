// Both planner builds in one program: each keeps its own code and data
// layout (they once shared their symbols, and a program holding both freed
// one build's vectors with the other's code). Each planner is loaded, asked
// and destroyed next to the other, and each answers as its own build does.
#include <controller_mpc/path_planner.h>
#include <vehicle_work/path_planner.h>

#include <type_traits>

#include <gtest/gtest.h>

#include "run_test_support.h"

namespace
{
using closed_loop_test::InScratchDirectory;
using closed_loop_test::kRacetrack;
using closed_loop_test::kTestC;
using CarModelPlanner = PathPlanner::car_model_build::Planner;
using VehicleWorkPlanner = PathPlanner::vehicle_work_build::Planner;

static_assert(!std::is_same_v<CarModelPlanner, VehicleWorkPlanner>, "the two builds are two types");

TEST(BothPlanners, EachBuildKeepsItsOwnBehaviourInOneProgram)
{
  InScratchDirectory scratch;
  VehicleWorkPlanner vehicle_work;
  CarModelPlanner car_model;
  ASSERT_TRUE(vehicle_work.loadPath(kTestC, 1.0));
  ASSERT_TRUE(car_model.loadPath(kRacetrack, 0.0025));
  ASSERT_GT(vehicle_work.spline_max_t_, 1.0);
  ASSERT_GT(car_model.spline_max_t_, 1.0);

  // Only the vehicle_work build keeps the speed-limit table, one entry per
  // 0.01 of the parameter.
  EXPECT_GE(vehicle_work.speed_limit_.size(), static_cast<std::size_t>(vehicle_work.spline_max_t_ / 0.01));

  // Asked for a point 10 m beyond a parameter near the end, the vehicle_work
  // build wraps to the start of the track and the car_model build stops just
  // before the end.
  const double eps = 1e-3;
  const double vw_from = vehicle_work.spline_max_t_ - 0.5;
  EXPECT_LT(vehicle_work.pointWithFixedDistance(vw_from, 10.0, eps), vw_from);
  const double cm_from = car_model.spline_max_t_ - 0.5;
  const double cm_past_end = car_model.pointWithFixedDistance(cm_from, 10.0, eps);
  EXPECT_GT(cm_past_end, cm_from);
  EXPECT_LE(cm_past_end, car_model.spline_max_t_);

  // Each finds its own first way-point at parameter 0.
  EXPECT_NEAR(vehicle_work.nearestPointOnSpline(vehicle_work.waypoints_[0].x, vehicle_work.waypoints_[0].y, eps), 0.0,
              1e-3);
  EXPECT_NEAR(car_model.nearestPointOnSpline(car_model.waypoints_[0].x, car_model.waypoints_[0].y, eps), 0.0, 1e-3);
}
}  // namespace
