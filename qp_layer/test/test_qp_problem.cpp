// The problem wrapper: setup on the first solve, the update path after it,
// failed setups retried, NaN answers passed through.
#include <qp_layer/qp_problem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using Problem = MPC::QPProblem<double>;

// min 1/2 (p0 x0^2 + p1 x1^2) + q'x  s.t.  x0 + x1 = b,  -1 <= x0 <= 1
void build(Problem* qp, double p0, double p1, double q0, double q1, double b)
{
  qp->initialize(2, 2);
  qp->P_.addElement(1, 1, p1);  // any order: the conversion sorts
  qp->P_.addElement(0, 0, p0);
  qp->A_.addElement(0, 0, 1.0);
  qp->A_.addElement(0, 1, 1.0);
  qp->A_.addElement(1, 0, 1.0);
  qp->l_[0] = qp->u_[0] = b;
  qp->l_[1] = -1.0;
  qp->u_[1] = 1.0;
  qp->q_[0] = q0;
  qp->q_[1] = q1;
}

// Unconstrained-by-the-box answer of build(): x0 = (p1 b - q0 + q1)/(p0 + p1).
double expected_x0(double p0, double p1, double q0, double q1, double b)
{
  return (p1 * b - q0 + q1) / (p0 + p1);
}

TEST(QPProblem, FirstSolveSetsUpLaterSolvesUpdateTheSameWorkspace)
{
  Problem qp;
  EXPECT_EQ(qp.osqp_workspace_, nullptr);
  build(&qp, 1.0, 1.0, 0.0, 0.0, 1.0);
  int code = -1;
  testing::internal::CaptureStdout();  // default settings: the solver prints
  OSQPSolution* sol = qp.solve(&code);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(sol, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("variables n = 2, constraints m = 2"), std::string::npos);
  EXPECT_NEAR(sol->x[0], 0.5, 1e-3);
  OSQPWorkspace* const work = qp.osqp_workspace_;
  OSQPSettings* const settings = qp.osqp_settings_;
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(settings->verbose, 1);
  EXPECT_EQ(settings->max_iter, 4000);

  // Next tick: same positions, other values, elements added in another order.
  qp.initialize(2, 2);
  qp.A_.addElement(1, 0, 1.0);
  qp.A_.addElement(0, 1, 1.0);
  qp.A_.addElement(0, 0, 1.0);
  qp.P_.addElement(0, 0, 3.0);
  qp.P_.addElement(1, 1, 1.0);
  qp.l_[0] = qp.u_[0] = 2.0;
  qp.l_[1] = -1.0;
  qp.u_[1] = 1.0;
  qp.q_[0] = 1.0;
  testing::internal::CaptureStdout();
  sol = qp.solve(&code);
  const std::string second = testing::internal::GetCapturedStdout();
  ASSERT_NE(sol, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(qp.osqp_workspace_, work) << "no second setup";
  EXPECT_EQ(qp.osqp_settings_, settings);
  EXPECT_EQ(second.find("variables n ="), std::string::npos) << "no second banner";
  EXPECT_NE(second.find("status:"), std::string::npos);
  EXPECT_NEAR(sol->x[0], expected_x0(3.0, 1.0, 1.0, 0.0, 2.0), 2e-3);
  EXPECT_NEAR(sol->x[0] + sol->x[1], 2.0, 2e-3);
  EXPECT_EQ(sol, work->solution);
}

TEST(QPProblem, InitializeEmptiesTheProblemButKeepsTheWorkspace)
{
  Problem qp;
  build(&qp, 1.0, 2.0, 0.5, -0.5, 1.0);
  int code = -1;
  testing::internal::CaptureStdout();
  qp.solve(&code);
  testing::internal::GetCapturedStdout();
  OSQPWorkspace* const work = qp.osqp_workspace_;
  qp.initialize(2, 2);
  EXPECT_TRUE(qp.A_.elements_.empty());
  EXPECT_TRUE(qp.P_.elements_.empty());
  EXPECT_EQ(qp.l_, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(qp.u_, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(qp.q_, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(qp.A_.m_, 2);
  EXPECT_EQ(qp.A_.n_, 2);
  EXPECT_EQ(qp.P_.n_, 2);
  EXPECT_EQ(qp.osqp_workspace_, work);
}

TEST(QPProblem, FailedSetupGivesNullAndCodeAndIsRetried)
{
  Problem qp;
  build(&qp, 1.0, 1.0, 0.0, 0.0, 1.0);
  qp.P_.addElement(1, 0, 0.5);  // below the diagonal: refused by the setup
  int code = 0;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(qp.solve(&code), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("upper triangular"), std::string::npos);
  EXPECT_EQ(code, OSQP_DATA_VALIDATION_ERROR);
  EXPECT_EQ(qp.osqp_workspace_, nullptr);

  build(&qp, 1.0, 1.0, 0.0, 0.0, 1.0);
  testing::internal::CaptureStdout();
  OSQPSolution* sol = qp.solve(&code);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(sol, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_NEAR(sol->x[0], 0.5, 1e-3);
}

TEST(QPProblem, InfeasibleProblemRunsAndGivesNaN)
{
  Problem qp;
  build(&qp, 1.0, 1.0, 0.0, 0.0, 1.0);
  // x0 = 1 and x0 in [5, 6]
  qp.l_[0] = qp.u_[0] = 1.0;
  qp.l_[1] = 5.0;
  qp.u_[1] = 6.0;
  qp.A_.initialize(2, 2);
  qp.A_.addElement(0, 0, 1.0);
  qp.A_.addElement(0, 1, 0.0);  // explicit zero keeps the position
  qp.A_.addElement(1, 0, 1.0);
  int code = -1;
  testing::internal::CaptureStdout();
  OSQPSolution* sol = qp.solve(&code);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(sol, nullptr);
  EXPECT_EQ(code, 0) << "the solver ran; its status is not the layer's business";
  EXPECT_TRUE(std::isnan(sol->x[0]));
  EXPECT_TRUE(std::isnan(sol->x[1]));
  EXPECT_EQ(qp.osqp_workspace_->info->status_val, OSQP_PRIMAL_INFEASIBLE);
}

TEST(QPProblem, CopyStartsWithoutSolverState)
{
  Problem qp;
  build(&qp, 1.0, 1.0, 0.0, 0.0, 1.0);
  int code = -1;
  testing::internal::CaptureStdout();
  qp.solve(&code);
  Problem copy(qp);
  EXPECT_EQ(copy.osqp_workspace_, nullptr);
  EXPECT_EQ(copy.A_.osqp_csc_instance, nullptr);
  OSQPSolution* sol = copy.solve(&code);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(sol, nullptr);
  EXPECT_NE(copy.osqp_workspace_, qp.osqp_workspace_);
  EXPECT_NEAR(sol->x[0], 0.5, 1e-3);
}

}  // namespace

namespace
{
// The defaults are the solver's own; a quiet problem solves the same and
// prints nothing, whether quieted before the setup or after it.
TEST(QPProblemSettings, DefaultsAreTheSolversAndVerboseOffIsSilent)
{
  const qp_layer::SolverSettings defaults = qp_layer::defaultSolverSettings();
  EXPECT_TRUE(defaults.verbose);
  EXPECT_EQ(defaults.max_iter, 4000);
  EXPECT_EQ(defaults.eps_abs, 1e-3);
  EXPECT_EQ(defaults.eps_rel, 1e-3);
  EXPECT_TRUE(defaults.warm_start);

  Problem loud;
  build(&loud, 1.0, 2.0, 0.1, 0.0, 0.5);
  int code = -1;
  testing::internal::CaptureStdout();
  const double loud_x0 = loud.solve(&code)->x[0];
  EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());

  qp_layer::SolverSettings quiet_settings = defaults;
  quiet_settings.verbose = false;
  Problem quiet_before, quiet_after;
  quiet_before.setSolverSettings(quiet_settings);
  build(&quiet_before, 1.0, 2.0, 0.1, 0.0, 0.5);
  build(&quiet_after, 1.0, 2.0, 0.1, 0.0, 0.5);
  testing::internal::CaptureStdout();
  quiet_after.solve(&code);
  testing::internal::GetCapturedStdout();
  quiet_after.setSolverSettings(quiet_settings);
  testing::internal::CaptureStdout();
  const double before_x0 = quiet_before.solve(&code)->x[0];
  const double after_x0 = quiet_after.solve(&code)->x[0];
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(before_x0, loud_x0);
  EXPECT_NEAR(after_x0, loud_x0, 1e-3);
}
}  // namespace
