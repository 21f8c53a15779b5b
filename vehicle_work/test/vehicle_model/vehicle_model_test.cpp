/*
 * Pins single steps of update_state and values of NMPC::tyreForce to recorded numbers. The step
 * cases cover normal driving, standstill, both limits and reversing, and run through one helper
 * that fixes the parameters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <vehicle_work/nmpc_single_track.h>
#include <vehicle_work/vehicle_model.h>

namespace
{
struct StepCase
{
  // The inputs run x, y, yaw, v_y, r, steer, v_x, but expected is filled in the order x, y, v_x,
  // v_y, yaw, r.
  const char* name;
  double x, y, yaw, v_y, r, steer, v_x;
  vehicleState expected;
};

// On-vehicle model parameters, dt = 0.02 s.
vehicleState step(const StepCase& c)
{
  // All arguments are plain numbers, so a swapped pair would still compile.
  return update_state(0.02, c.x, c.y, c.yaw, c.v_y, c.r, c.steer, c.v_x, 0.32, 0.19, 0.13, 10.0, 10.0, 1.35, 1.3, 9.5,
                      9.5, -1.5, -1.5, 4.5, 0.11);
}

TEST(UpdateState, StepsOfTheOnVehicleModel)
{
  // In the first case x moves 0.6 * 0.02 = 0.012 and yaw turns 0.012 / 0.32 * tan(0.1) = 0.00376.
  const StepCase cases[] = {
      {"moving, steering 0.1", 0, 0, 0, 0, 0, 0.1, 0.6, {0.012, 0.0, 0.6, 0.0398182780, 0.0037625502, 0.3094966157}},
      {"standstill, straight wheels", 1.0, 2.0, 0.3, 0, 0, 0.0, 0.0, {1.0, 2.0, 0.0, 0.0, 0.3, 0.0}},
      // u = 0.05 keeps the tyre model finite; position and heading stay.
      {"standstill, steering 0.5", 0, 0, 0, 0, 0, 0.5, 0.0, {0.0, 0.0, 0.0, 0.0338201155, 0.0, 0.2628745338}},
      // Unlimited results would be v_y' = 11.92 and r' = -19.51.
      {"lateral velocity cut", 0, 0, 0, 12.0, 0, 0.0, 0.6, {0.012, 0.0, 0.6, 10.0, 0.0, -0.0824482282}},
      {"yaw rate cut", 0, 0, 0, 0, -20.0, 0.0, 0.6, {0.012, 0.0, 0.6, 0.2384873688, 0.0, -15.0}},
      // Heading is not wrapped, and a negative speed drives backwards.
      {"reverse, no wrap",
       0,
       0,
       3.1,
       0,
       0,
       0.2,
       -1.0,
       {0.0199827030, -0.0008316132, -1.0, 0.0408718121, 3.0873306228, 0.3176854483}},
  };
  for (const StepCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const vehicleState s = step(c);
    EXPECT_NEAR(s.x, c.expected.x, 1e-9);
    EXPECT_NEAR(s.y, c.expected.y, 1e-9);
    EXPECT_NEAR(s.yaw, c.expected.yaw, 1e-9);
    // Exact, because the step hands the given speed through unchanged.
    EXPECT_EQ(s.v_x, c.expected.v_x);
    EXPECT_NEAR(s.v_y, c.expected.v_y, 1e-9);
    EXPECT_NEAR(s.r, c.expected.r, 1e-9);
  }
}

// The two angles lie on either side of the force peak, so the larger one gives the smaller force.
TEST(UpdateState, TyreForcesOfTheExamples)
{
  const NMPC::TyreCoefficients front{10.0, 1.35, 9.5, -1.5};
  EXPECT_NEAR(NMPC::tyreForce(front, 0.1), 9.0040955, 1e-6);
  EXPECT_NEAR(NMPC::tyreForce(front, 0.5), 8.6710086, 1e-6);
  EXPECT_EQ(NMPC::tyreForce(front, 0.0), 0.0);
}
}  // namespace
