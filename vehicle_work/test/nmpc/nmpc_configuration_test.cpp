// The two built-in NMPC tables, number by number: a changed default must
// fail here, not only somewhere in a closed loop.
#include <vehicle_work/nmpc_configuration.h>

#include <gtest/gtest.h>

namespace
{
// Expected numbers in plain arrays, matched to the configuration by position alone. A list that is
// too short still compiles and fills up with zeros, so a new field needs its place here, in
// expectTable and in both tests.
struct Table
{
  int N, Nc;
  double dt;
  double model[13];  // l_f l_r m D_f D_r B_f B_r C_f C_r E_f E_r wheelbase I_z
  double constraint[4];
  double weights[7];
};

// Compares exactly, without tolerance, and goes on after a mismatch, so one run names each field
// that differs.
void expectTable(const NMPC::Configuration& c, const Table& t)
{
  EXPECT_EQ(c.parameters.pred_horizon, t.N);
  EXPECT_EQ(c.parameters.control_horizon, t.Nc);
  EXPECT_EQ(c.parameters.dt, t.dt);
  const NMPC::Model& m = c.model;
  const double model[] = {m.l_f, m.l_r, m.m,   m.D_f, m.D_r,       m.B_f, m.B_r,
                          m.C_f, m.C_r, m.E_f, m.E_r, m.wheelbase, m.I_z};
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(model[i], t.model[i]) << "model field " << i;
  const NMPC::HardConstraint& h = c.constraint;
  const double constraint[] = {h.max_steer, h.max_steer_rate, h.max_lateral_error, h.max_heading_error};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(constraint[i], t.constraint[i]) << "constraint field " << i;
  const NMPC::CostFunctionWeights& w = c.weights;
  // Heading slack comes before lateral slack here, while the constraint array has lateral before
  // heading.
  const double weights[] = {w.w_yaw_rate, w.w_lateral_velocity, w.w_heading_error, w.w_lateral_error,
                            w.w_steer,    w.w_heading_slack,    w.w_lateral_slack};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(weights[i], t.weights[i]) << "weight " << i;
}

TEST(NmpcConfiguration, OnVehicleTableHoldsTheBuiltInNumbers)
{
  // The angles are radians written out in full: 0.6108652381980153 is 35 degrees. With dt = 0.1
  // the rate bound allows about 0.1745 rad per step.
  expectTable(NMPC::onVehicleConfiguration(),
              {10,
               5,
               0.1,
               {0.19, 0.13, 4.5, 9.5, 9.5, 10.0, 10.0, 1.35, 1.3, -1.5, -1.5, 0.32, 0.11},
               {0.6108652381980153, 1.7453292519943295, 0.05, 0.08726646259971647},
               {0.0, 0.5, 100.0, 200.0, 5000.0, 500.0, 500.0}});
}

TEST(NmpcConfiguration, BenchTableHoldsTheBuiltInNumbers)
{
  // The slack weights differ here (150 heading, 300 lateral), so a swap of the two shows up, which
  // the on-vehicle table with 500 for both can't reveal.
  expectTable(NMPC::benchConfiguration(),
              {2,
               1,
               0.05,
               {0.2, 0.12, 3.0, 7700.0, 4341.0, 10.0, 10.0, 1.35, 1.3, -1.5, -1.5, 0.32, 0.01},
               {0.5235987755982988, 1.7453292519943295, 0.1, 0.08726646259971647},
               {0.0, 0.5, 1.0, 2.0, 3000.0, 150.0, 300.0}});
}
}  // namespace
