// Options of the controller: exact discretisation, steady cornering points,
// references about them, the steering-change cost and the kinematic model.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <vehicle_work/nmpc.h>
#include <vehicle_work/nmpc_discretisation.h>
#include <vehicle_work/nmpc_kinematic_model.h>
#include <vehicle_work/nmpc_steady_state.h>

#include "nmpc_test_support.h"

namespace
{
using NMPC::Discretisation;
using NMPC::Linearisation;
using NMPC::PredictionModel;

// Switches on the hold step, the steady cornering linearisation and references, and the
// steering-change cost together. The weight of 200 reappears as a literal in the expected linear
// cost of the soft-bound test, so change both together.
NMPC::Options trackingOptions(PredictionModel model = PredictionModel::kDynamic)
{
  NMPC::Options o;
  o.discretisation = Discretisation::kZeroOrderHold;
  o.linearisation = Linearisation::kSteadyCornering;
  o.model = model;
  o.steady_state_references = true;
  o.steer_change_cost = true;
  o.w_steer_change = 200.0;
  return o;
}

// x' = A x + B u + c integrated with many small Runge-Kutta steps.
NMPC::ModelVector integrate(const NMPC::ModelJacobians& j, const NMPC::ModelVector& c, NMPC::ModelVector x, double u,
                            double dt)
{
  // For dt 0.1 this gives steps of 5e-6 s, short enough for the explicit scheme to stay stable on
  // the fast low-speed modes that defeat a single Euler step.
  const int steps = 20000;
  const double h = dt / steps;
  auto rate = [&](const NMPC::ModelVector& s)
  {
    NMPC::ModelVector d{};
    for (int i = 0; i < 4; ++i)
    {
      // The input and the offset stay constant over the whole interval, which is the assumption
      // behind a zero-order hold. The two results may therefore agree to rounding.
      d[i] = j.B[i] * u + c[i];
      for (int k = 0; k < 4; ++k)
        d[i] += j.A[i][k] * s[k];
    }
    return d;
  };
  // The first argument is taken by value, so the intermediate stages work on copies and x keeps
  // its value until k1 to k4 are all known.
  auto add = [](NMPC::ModelVector a, const NMPC::ModelVector& b, double f)
  {
    for (int i = 0; i < 4; ++i)
      a[i] += f * b[i];
    return a;
  };
  for (int n = 0; n < steps; ++n)
  {
    const auto k1 = rate(x);
    const auto k2 = rate(add(x, k1, h / 2));
    const auto k3 = rate(add(x, k2, h / 2));
    const auto k4 = rate(add(x, k3, h));
    for (int i = 0; i < 4; ++i)
      x[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
  return x;
}
}  // namespace

// The hold step is the exact solution of the linear model: at low speed the
// lateral modes are fast (Euler at dt 0.1 diverges there), at 1.5 m/s less so.
TEST(NmpcDiscretisation, HoldStepMatchesTheIntegratedModel)
{
  const NMPC::Model model = NmpcTest::onVehicleModel();
  for (double v : {0.1, 0.6, 1.5})
  {
    const NMPC::State point = NMPC::steadyCornering(model, PredictionModel::kDynamic, v, 0.8);
    const NMPC::ModelJacobians jac = NMPC::evaluateJacobians(model, point, v, 0.8);
    // The offset, the start state and the input are all non-zero, so errors in Ad, Bd or cd each
    // reach the prediction. They need not fit the linearisation point, because the linear model is
    // solved for whatever values it is given.
    const NMPC::ModelVector c{0.3, -0.2, 0.1, 0.05};
    const NMPC::DiscreteStep step = NMPC::discretise(Discretisation::kZeroOrderHold, jac, c, 0.1);
    const NMPC::ModelVector x0{0.2, -0.1, 0.05, 0.02};
    const double u = 0.1;
    const NMPC::ModelVector reference = integrate(jac, c, x0, u, 0.1);
    for (int i = 0; i < 4; ++i)
    {
      double predicted = step.Bd[i] * u + step.cd[i];
      for (int k = 0; k < 4; ++k)
        predicted += step.Ad[i][k] * x0[k];
      EXPECT_NEAR(predicted, reference[i], 1e-9 * (1 + std::fabs(reference[i]))) << "v " << v << " row " << i;
    }
    if (v == 0.1)
    {
      const NMPC::DiscreteStep euler = NMPC::discretise(Discretisation::kExplicitEuler, jac, c, 0.1);
      // Euler's diagonal entry is 1 + 0.1 * A[1][1], so its magnitude exceeds 1 once A[1][1] drops
      // below -20. The exact step must decay on the same Jacobian.
      EXPECT_GT(std::fabs(euler.Ad[1][1]), 1.0) << "Euler should be unstable here, else the case shows nothing";
      EXPECT_LT(std::fabs(step.Ad[1][1]), 1.0);
    }
  }
}

TEST(NmpcDiscretisation, EulerStepIsTheBuiltinRule)
{
  NMPC::ModelJacobians jac{};
  jac.A[0][1] = 2.0;
  jac.A[3][2] = 0.6;
  jac.B[0] = 5.0;
  // With A[0][0] left at zero the first diagonal entry is just the identity's 1.0. The other
  // entries are dt times the continuous value, for example cd[3] = 0.1 * 4 = 0.4.
  const NMPC::DiscreteStep step = NMPC::discretise(Discretisation::kExplicitEuler, jac, {1, 2, 3, 4}, 0.1);
  EXPECT_EQ(step.Ad[0][0], 1.0);
  EXPECT_EQ(step.Ad[0][1], 0.1 * 2.0);
  EXPECT_EQ(step.Ad[3][2], 0.1 * 0.6);
  EXPECT_EQ(step.Bd[0], 0.1 * 5.0);
  EXPECT_EQ(step.cd[3], 0.1 * 4.0);
}

// At the steady point the lateral dynamics rest and the car moves along the
// path; mirrored curvature mirrors the point.
TEST(NmpcSteadyState, LateralDynamicsRestAtTheSteadyPoint)
{
  const NMPC::Model model = NmpcTest::onVehicleModel();
  // Pairs of speed and curvature. The hardest asks for a lateral acceleration of 1.5 * 1.5 * 1.25
  // = 2.8 m/s^2, far less than the 18 m/s^2 of the test beyond the grip. The last pair is a
  // straight path.
  const double cases[][2] = {{0.6, 1.0}, {1.5, 1.0}, {1.0, 0.3}, {0.3, 2.0}, {1.5, -1.25}, {0.6, 0.0}};
  for (const auto& c : cases)
  {
    const double v = c[0], kappa = c[1];
    const NMPC::State ss = NMPC::steadyCornering(model, PredictionModel::kDynamic, v, kappa);
    const NMPC::ModelVector f = NMPC::evaluateModel(model, ss, v, kappa);
    EXPECT_NEAR(f[0], 0.0, 1e-7) << v << " " << kappa;
    EXPECT_NEAR(f[1], 0.0, 1e-7) << v << " " << kappa;
    EXPECT_DOUBLE_EQ(ss.r, v * kappa);
    EXPECT_EQ(ss.e_y, 0.0);
    // The car moves along the path: e_y' = 0, and e_psi' vanishes to first order.
    EXPECT_NEAR(f[3], 0.0, 1e-15);
    // The allowance is quadratic in v_y, so halving v_y quarters it. The added 1e-12 leaves room
    // for rounding on the straight path, where the first term is zero.
    EXPECT_NEAR(f[2], 0.0, 0.5 * std::fabs(kappa) * ss.v_y * ss.v_y / v + 1e-12);
    const NMPC::State mirrored = NMPC::steadyCornering(model, PredictionModel::kDynamic, v, -kappa);
    EXPECT_NEAR(mirrored.steer_angle, -ss.steer_angle, 1e-12);
    EXPECT_NEAR(mirrored.v_y, -ss.v_y, 1e-12);
    // Near the geometric angle: the tyres slip little at these speeds.
    EXPECT_NEAR(ss.steer_angle, std::atan(0.32 * kappa), 0.1 * std::fabs(std::atan(0.32 * kappa)));
  }
  const NMPC::State straight = NMPC::steadyCornering(model, PredictionModel::kDynamic, 0.6, 0.0);
  EXPECT_EQ(straight.steer_angle, 0.0);
  EXPECT_EQ(straight.v_y, 0.0);
}

TEST(NmpcSteadyState, BeyondTheTyresGripThePointStaysFiniteAtThePeak)
{
  const NMPC::Model model = NmpcTest::onVehicleModel();
  // 3 m/s on a 0.5 m radius asks for 81 N of the tyres' 19 N.
  const NMPC::State ss = NMPC::steadyCornering(model, PredictionModel::kDynamic, 3.0, 2.0);
  // Beyond the grip no steering angle balances the car, so a search for one has no solution to
  // settle on. The result must still be finite, because it serves as linearisation point and
  // reference in the controller.
  EXPECT_TRUE(std::isfinite(ss.steer_angle) && std::isfinite(ss.v_y) && std::isfinite(ss.e_psi));
  const NMPC::ModelVector f = NMPC::evaluateModel(model, ss, 3.0, 2.0);
  EXPECT_LT(f[1], -1.0) << "the tyres cannot hold the car: it drifts outwards";
}

TEST(NmpcSteadyState, KinematicPointSteersAtTheGeometricAngle)
{
  const NMPC::Model model = NmpcTest::onVehicleModel();
  const NMPC::State ss = NMPC::steadyCornering(model, PredictionModel::kKinematic, 1.0, 1.25);
  // With 0.32 * 1.25 = 0.4 the expected angle is atan(0.4), about 0.381 rad, and the expected
  // lateral velocity is 0.13 * 1.25 = 0.1625 m/s.
  EXPECT_DOUBLE_EQ(ss.steer_angle, std::atan(0.32 * 1.25));
  EXPECT_DOUBLE_EQ(ss.v_y, 0.13 * 1.25);
  const NMPC::ModelVector f = NMPC::evaluateKinematicModel(model, ss, 1.0, 1.25, 0.05);
  EXPECT_NEAR(f[0], 0.0, 1e-12);
  EXPECT_NEAR(f[1], 0.0, 1e-12);
}

TEST(NmpcKinematicModel, JacobiansMatchFiniteDifferences)
{
  const NMPC::Model model = NmpcTest::onVehicleModel();
  // The point lies off the steady state, so the derivatives are not checked just where terms
  // cancel. The fifth value, 1.0, is not perturbed below; the model gets its speed through v.
  const NMPC::State p{0.4, 0.05, 0.03, -0.02, 1.0, 0.2};
  const double v = 1.2, kappa = 0.7, tau = 0.05, h = 1e-6;
  const NMPC::ModelJacobians j = NMPC::evaluateKinematicJacobians(model, p, v, kappa, tau);
  for (int c = 0; c < 5; ++c)
  {
    NMPC::State up = p, down = p;
    double* fields_up[] = {&up.r, &up.v_y, &up.e_psi, &up.e_y, &up.steer_angle};
    double* fields_down[] = {&down.r, &down.v_y, &down.e_psi, &down.e_y, &down.steer_angle};
    *fields_up[c] += h;
    *fields_down[c] -= h;
    const NMPC::ModelVector fu = NMPC::evaluateKinematicModel(model, up, v, kappa, tau);
    const NMPC::ModelVector fd = NMPC::evaluateKinematicModel(model, down, v, kappa, tau);
    for (int i = 0; i < 4; ++i)
    {
      const double numeric = (fu[i] - fd[i]) / (2 * h);
      // Column 4 is the steering angle, whose derivative is stored in B and not in A.
      const double exact = c < 4 ? j.A[i][c] : j.B[i];
      EXPECT_NEAR(exact, numeric, 1e-5 * (1 + std::fabs(numeric))) << "row " << i << " column " << c;
    }
  }
}

// A car in steady cornering on a bend of constant curvature is answered with
// the steady steering angle: it is where the costs and the model agree.
TEST(NmpcOptions, SteadyCarOnABendKeepsItsSteeringAndItsLine)
{
  for (PredictionModel kind : {PredictionModel::kDynamic, PredictionModel::kKinematic})
  {
    NMPC::IterativeController controller;
    NmpcTest::configure(&controller, 10, 5);
    controller.setOptions(trackingOptions(kind));
    const double v = 1.0, kappa = 1.0;
    // The steady point is computed from the controller's own model, so this has to follow
    // configure(). The car then starts exactly there, and any steering correction comes from the
    // controller.
    const NMPC::State ss = NMPC::steadyCornering(controller.model_, kind, v, kappa);
    NMPC::State state = ss;
    // Nine poses are one fewer than the horizon of 10, as the current state takes the first place.
    // The spacing of 0.1 s equals the default time step of configure().
    const NmpcTest::Reference ref = NmpcTest::constantCurvatureReference(9, kappa, 0.1, v);
    NMPC::ControlOutput out{0, 0.0};
    std::vector<NMPC::State> predicted;
    testing::internal::CaptureStdout();
    controller.update(state, ref.poses, 1, 0.01, ref.curvature, &out, &predicted);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.error_code, 0);
    EXPECT_NEAR(out.steer, ss.steer_angle, 2e-3);
    // An assertion that stops the test: with an empty prediction the loop below would check
    // nothing and still pass.
    ASSERT_EQ(predicted.size(), 10u);
    for (const NMPC::State& p : predicted)
    {
      // Second-order terms of the path kinematics (the car's speed along
      // the path is sqrt(v^2 + v_y^2), not v) let the prediction drift a little.
      EXPECT_NEAR(p.e_y, 0.0, 3e-3);
      EXPECT_NEAR(p.e_psi, ss.e_psi, 1e-2);
    }
  }
}

TEST(NmpcOptions, SoftHeadingBoundAndCostsAreCentredOnTheSteadyPoint)
{
  NMPC::IterativeController controller;
  NmpcTest::configure(&controller, 10, 5);
  controller.setOptions(trackingOptions());
  const NmpcTest::Reference ref = NmpcTest::constantCurvatureReference(9, 1.0, 0.1, 1.0);
  const NMPC::State ss = NMPC::steadyCornering(controller.model_, PredictionModel::kDynamic, 1.0, 1.0);
  NMPC::ControlOutput out{0, 0.0};
  // The car starts with zero heading error and a steering angle of 0.1, away from the steady
  // point. Bounds or costs centred on the current state instead would therefore fail the checks
  // below.
  NMPC::State state{0, 0, 0, 0, 1.0, 0.1};
  testing::internal::CaptureStdout();
  controller.update(state, ref.poses, 1, 0.01, ref.curvature, &out, nullptr);
  testing::internal::GetCapturedStdout();
  const double bound = controller.constraint_.max_heading_error;
  for (int t = 0; t < 10; ++t)
  {
    const int row = controller.soft_constraint_row_idx(t, 0);
    EXPECT_DOUBLE_EQ(controller.qp_.l_[row], ss.e_psi - bound);
    EXPECT_DOUBLE_EQ(controller.qp_.u_[row], ss.e_psi + bound);
    // Expanding 0.5 * w * (x - ref)^2 leaves -w * ref as the linear term, so the QP vector shows
    // directly which reference the cost uses.
    EXPECT_DOUBLE_EQ(controller.qp_.q_[controller.state_var_idx(t, 2)],
                     -controller.weights_.w_heading_error * ss.e_psi);
  }
  // Move 0 is also pulled towards the previous move (state.steer_angle).
  const int first = controller.control_var_idx(0, 0);
  // Both pulls add up in one entry: the steady angle times its weight, and the change weight 200
  // times the previous angle 0.1, which is 20.
  EXPECT_DOUBLE_EQ(controller.qp_.q_[first], -controller.weights_.w_steer * ss.steer_angle - 200.0 * 0.1);
}

// The steering-change terms and the hold steps keep one set of matrix
// positions whatever the numbers, a zero weight and a straight path included.
TEST(NmpcOptions, PatternStaysFixedWithOptions)
{
  // One controller serves all four calls, as on a running vehicle, so the matrices of later calls
  // are compared with those the same object built first.
  NMPC::IterativeController controller;
  NmpcTest::configure(&controller, 10, 5);
  NMPC::Options options = trackingOptions();
  controller.setOptions(options);
  NmpcTest::Positions a_first, p_first;
  // The straight path comes first on purpose: if zero curvature dropped entries, the bend in the
  // next call would bring them back and the positions would differ. That next call also has weight
  // zero, which tests the same for the cost matrix.
  const double kappas[] = {0.0, 1.0, -0.5, 2.0};
  const double weights[] = {200.0, 0.0, 50.0, 200.0};
  testing::internal::CaptureStdout();
  for (int call = 0; call < 4; ++call)
  {
    options.w_steer_change = weights[call];
    controller.setOptions(options);
    const NmpcTest::Reference ref = NmpcTest::constantCurvatureReference(9, kappas[call], 0.1, 0.6);
    NMPC::ControlOutput out{0, 0.0};
    controller.update({0.1, 0.0, 0.02, 0.01, 0.6, 0.0}, ref.poses, 1, 0.01, ref.curvature, &out, nullptr);
    EXPECT_EQ(out.error_code, 0);
    EXPECT_TRUE(std::isfinite(out.steer));
    if (call == 0)
    {
      a_first = NmpcTest::positionsOf(controller.qp_.A_);
      p_first = NmpcTest::positionsOf(controller.qp_.P_);
    }
    EXPECT_EQ(NmpcTest::positionsOf(controller.qp_.A_), a_first);
    EXPECT_EQ(NmpcTest::positionsOf(controller.qp_.P_), p_first);
  }
  testing::internal::GetCapturedStdout();
  for (const auto& position : p_first)
    EXPECT_LE(position.first, position.second) << "P holds the upper triangle only";
}

TEST(NmpcOptions, ValidityOfTheOptionValues)
{
  // Each invalid row breaks one value and keeps the other valid, so a failure points to the check
  // concerned. NaN has its own row because comparisons with it are false: a test such as lag <= 0
  // would let it pass. A weight of zero is valid and a lag of zero is not.
  struct Case
  {
    double lag, w;
    bool valid;
  } cases[] = {{0.05, 0.0, true}, {0.05, 200.0, true}, {0.0, 1.0, false},      {-1.0, 1.0, false},
               {NAN, 1.0, false}, {0.05, -1.0, false}, {0.05, INFINITY, false}};
  for (const Case& c : cases)
  {
    NMPC::Options o;
    o.kinematic_lag = c.lag;
    o.w_steer_change = c.w;
    EXPECT_EQ(NMPC::optionsValid(o), c.valid) << c.lag << " " << c.w;
  }
}
