/*
 * Checks a PID controller and a two-state filter against worked numbers, call by call, since both
 * carry state from one call to the next. The filter runs in a fixed order: set_model fills A_ and
 * B_, calculate_next_state predicts from them, and solution_ans corrects that prediction with a
 * measurement and adapts the disturbance.
 */
#include <gtest/gtest.h>

#include <vector>

#include <vehicle_work/speed_control.h>

namespace
{
struct PidCall
{
  double error;
  double expected_out;
  double expected_integral;
};

struct PidCase
{
  const char* name;
  double kp, ki, kd;
  std::vector<PidCall> calls;
};

TEST(PidSpeed, SequencesOfCalls)
{
  // The outputs follow kp * error + ki * 0.02 * integral + kd * (error - previous error) / 0.02,
  // with the integral as it stood before the call: the first case gives 15, then 15 + 30 * 0.02 *
  // 0.5 = 15.3, then 15 + 30 * 0.02 * 1 = 15.6.
  const PidCase cases[] = {
      {"on-vehicle gains, integral saturates at 1", 30, 30, 0, {{0.5, 15.0, 0.5}, {0.5, 15.3, 1.0}, {0.5, 15.6, 1.0}}},
      // The derivative uses the previous error (0 before the first call).
      {"derivative term", 10, 5, 1, {{1.0, 60.0, 1.0}, {1.0, 10.1, 1.0}}},
      // Raw errors are summed (not times the step) and held at -1.
      {"large negative error", 30, 30, 0, {{-4.0, -120.0, -1.0}, {-4.0, -120.6, -1.0}, {2.0, 59.4, 1.0}}},
  };
  for (const PidCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    pid_speed pid(c.kp, c.ki, c.kd);
    EXPECT_EQ(pid.prev_error_, 0.0);
    EXPECT_EQ(pid.integral_, 0.0);
    for (const PidCall& call : c.calls)
    {
      EXPECT_NEAR(pid.pid_control(call.error), call.expected_out, 1e-12);
      EXPECT_NEAR(pid.integral_, call.expected_integral, 1e-12);
      EXPECT_EQ(pid.prev_error_, call.error);
    }
  }
}

TEST(LmsFilter, ModelPredictionAndCorrectionAtTenMetresPerSecond)
{
  lms_filter filter(0.008 * Eigen::Matrix2d::Identity());
  EXPECT_TRUE(filter.C_.isIdentity());
  EXPECT_TRUE(filter.state_.isZero());
  EXPECT_TRUE(filter.disturbance_.isZero());

  filter.set_model(10.0);
  EXPECT_NEAR(filter.A_(0, 0), 0.8056189, 1e-7);
  EXPECT_NEAR(filter.A_(0, 1), -0.1933998, 1e-7);
  EXPECT_NEAR(filter.A_(1, 0), 0.0054547, 1e-7);
  EXPECT_NEAR(filter.A_(1, 1), 0.6862102, 1e-7);
  EXPECT_NEAR(filter.B_(0), 1.2431339, 1e-7);
  EXPECT_NEAR(filter.B_(1), 1.0427941, 1e-7);

  // From a zero state and a zero disturbance the prediction is B_ * 0.01 alone.
  filter.calculate_next_state(0.01);
  EXPECT_NEAR(filter.predicted_state_(0), 0.0124313, 1e-7);
  EXPECT_NEAR(filter.predicted_state_(1), 0.0104279, 1e-7);

  const std::pair<double, double> result = filter.solution_ans(Eigen::Vector2d(0.02, 0.01), 0.01);
  // The disturbance takes 0.008 of the gap between measurement and prediction: 0.008 * (0.02 -
  // 0.0124313) = 6.0549e-5. Added to the prediction, it gives the state 0.0124919.
  EXPECT_NEAR(filter.disturbance_(0), 6.0549e-5, 1e-9);
  EXPECT_NEAR(filter.disturbance_(1), -3.4235e-6, 1e-10);
  EXPECT_EQ(filter.disturbance_next_, filter.disturbance_);
  EXPECT_NEAR(result.first, 0.0124919, 1e-7);
  EXPECT_NEAR(result.second, 0.0104245, 1e-7);
  EXPECT_EQ(result.first, filter.state_(0));
  EXPECT_EQ(result.second, filter.state_(1));
}

TEST(LmsFilter, StateAndDisturbanceCarryOverToTheNextSample)
{
  lms_filter filter(0.008 * Eigen::Matrix2d::Identity());
  filter.set_model(10.0);
  filter.calculate_next_state(0.01);
  filter.solution_ans(Eigen::Vector2d(0.02, 0.01), 0.01);
  const Eigen::Vector2d state = filter.state_;
  const Eigen::Vector2d disturbance = filter.disturbance_;

  // The second prediction starts from the corrected state and the adapted disturbance.
  filter.calculate_next_state(0.0);
  // With an input of 0 the B_ term drops out, leaving just what was carried over.
  const Eigen::Vector2d expected = filter.A_ * state + disturbance;
  EXPECT_NEAR(filter.predicted_state_(0), expected(0), 1e-15);
  EXPECT_NEAR(filter.predicted_state_(1), expected(1), 1e-15);
  EXPECT_GT(filter.predicted_state_(0), 0.0);
}
}  // namespace
