/*
 * Checks the dynamic vehicle model in three ways. Analytic Jacobians are compared with central
 * differences of evaluateModel at random operating points, for both the on-vehicle and the bench
 * parameters. Two further tests pin down values that are known exactly on a straight path, where
 * curvature is zero. The comparison trusts evaluateModel as the reference, so an error shared by
 * the model and its derivatives would show up in the exact-value tests or not at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <vehicle_work/nmpc_model.h>

#include "nmpc_test_configs.h"

namespace
{
using NMPC::ModelJacobians;
using NMPC::ModelVector;
using NMPC::State;

// Central differences of f in each of the five inputs (r, v_y, e_psi, e_y, delta).
ModelJacobians finiteDifferenceJacobians(const NMPC::Model& model, const State& point, double v, double kappa)
{
  // The truncation error shrinks with h squared while the rounding error grows with 1/h. At 1e-6
  // both stay far below the 1e-5 tolerance used for the comparison.
  const double h = 1e-6;
  ModelJacobians fd{};
  for (int input = 0; input < 5; ++input)
  {
    State plus = point;
    State minus = point;
    // The order of these pointers defines the Jacobian columns: indices 0 to 3 fill A and index 4,
    // the steering angle, fills B. The minus list must keep the same order.
    double* plus_field[5] = {&plus.r, &plus.v_y, &plus.e_psi, &plus.e_y, &plus.steer_angle};
    double* minus_field[5] = {&minus.r, &minus.v_y, &minus.e_psi, &minus.e_y, &minus.steer_angle};
    *plus_field[input] += h;
    *minus_field[input] -= h;
    const ModelVector f_plus = NMPC::evaluateModel(model, plus, v, kappa);
    const ModelVector f_minus = NMPC::evaluateModel(model, minus, v, kappa);
    for (int row = 0; row < 4; ++row)
    {
      const double derivative = (f_plus[row] - f_minus[row]) / (2.0 * h);
      if (input < 4)
      {
        fd.A[row][input] = derivative;
      }
      else
      {
        fd.B[row] = derivative;
      }
    }
  }
  return fd;
}

void expectJacobiansMatchFiniteDifferences(const NMPC::Model& model, const State& point, double v, double kappa)
{
  const ModelJacobians exact = NMPC::evaluateJacobians(model, point, v, kappa);
  const ModelJacobians fd = finiteDifferenceJacobians(model, point, v, kappa);
  for (int row = 0; row < 4; ++row)
  {
    for (int column = 0; column < 4; ++column)
    {
      // The tolerance is absolute near zero and relative for large entries: an entry of 0 may
      // differ by 1e-5, one of 200 by about 2e-3.
      const double tolerance = 1e-5 * (1.0 + std::fabs(fd.A[row][column]));
      EXPECT_NEAR(exact.A[row][column], fd.A[row][column], tolerance) << "A[" << row << "][" << column << "]";
    }
    EXPECT_NEAR(exact.B[row], fd.B[row], 1e-5 * (1.0 + std::fabs(fd.B[row]))) << "B[" << row << "]";
  }
}

TEST(NmpcModel, JacobiansMatchCentralDifferencesAtRandomPoints)
{
  const NMPC::Model models[] = {NmpcTest::onVehicleModel(), NmpcTest::benchModel()};
  // The fixed seed repeats the same points on each run. The generator is not reset between the
  // models, so the second model gets the next 25 points.
  std::mt19937 generator(20261221);
  std::uniform_real_distribution<double> yaw_rate(-1.0, 1.0);
  std::uniform_real_distribution<double> lateral_velocity(-0.5, 0.5);
  std::uniform_real_distribution<double> heading_error(-0.3, 0.3);
  std::uniform_real_distribution<double> lateral_error(-0.5, 0.5);
  std::uniform_real_distribution<double> steer(-0.6, 0.6);
  std::uniform_real_distribution<double> speed(0.5, 30.0);
  std::uniform_real_distribution<double> curvature(-0.6, 0.6);
  for (const NMPC::Model& model : models)
  {
    for (int sample = 0; sample < 25; ++sample)
    {
      State point{};
      point.r = yaw_rate(generator);
      point.v_y = lateral_velocity(generator);
      point.e_psi = heading_error(generator);
      point.e_y = lateral_error(generator);
      point.steer_angle = steer(generator);
      const double v = speed(generator);
      const double kappa = curvature(generator);
      SCOPED_TRACE(::testing::Message() << "sample " << sample << " v " << v << " kappa " << kappa);
      expectJacobiansMatchFiniteDifferences(model, point, v, kappa);
    }
  }
}

TEST(NmpcModel, StraightPathHeadingRowAndModelValue)
{
  const NMPC::Model model = NmpcTest::onVehicleModel();
  State point{};
  point.r = 0.3;
  point.v_y = -0.1;
  point.e_psi = 0.2;
  point.e_y = 0.4;
  point.steer_angle = 0.1;
  const ModelJacobians jac = NMPC::evaluateJacobians(model, point, 4.0, 0.0);
  EXPECT_EQ(jac.A[2][0], 1.0);
  EXPECT_EQ(jac.A[2][1], 0.0);
  EXPECT_EQ(jac.A[2][2], 0.0);
  EXPECT_EQ(jac.A[2][3], 0.0);
  const ModelVector f = NMPC::evaluateModel(model, point, 4.0, 0.0);
  EXPECT_EQ(f[2], point.r);
  // The lateral error rate is linear in the heading error: -0.1 + 4.0 * 0.2 = 0.7. A sine in its
  // place would give about 0.695 and fail.
  EXPECT_DOUBLE_EQ(f[3], point.v_y + 4.0 * point.e_psi);
}

TEST(NmpcModel, ZeroPointOnStraightPathHasNoForces)
{
  const NMPC::Model model = NmpcTest::onVehicleModel();
  const State zero{};
  const NMPC::SlipAngles alpha = NMPC::slipAngles({model.l_f, model.l_r}, 0.0, 0.0, 0.0, 5.0);
  EXPECT_EQ(alpha.front, 0.0);
  EXPECT_EQ(alpha.rear, 0.0);
  EXPECT_EQ(NMPC::tyreForce(NMPC::frontTyre(model), alpha.front), 0.0);
  const ModelVector f = NMPC::evaluateModel(model, zero, 5.0, 0.0);
  for (double value : f)
  {
    EXPECT_EQ(value, 0.0);
  }
}
}  // namespace
