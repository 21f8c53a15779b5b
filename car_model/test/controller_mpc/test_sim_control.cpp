// The simulator node's logic without ROS: the two views
// of a simulator reading, the command guard, and one control step with the
// real planner and controller on the shipped track.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "sim_control.h"
#include "sim_tick.h"

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(CarReading, ControllerGetsNormalisedHeadingPlannerGetsRawHeading)
{
  const SimControl::CarReading car{1.0, 2.0, 3.0, 4.0, 3.0 * M_PI / 2.0};

  const MPC::State state = SimControl::controllerState(car, 0.1, -0.5);
  EXPECT_DOUBLE_EQ(state.x, 1.0);
  EXPECT_DOUBLE_EQ(state.y, 2.0);
  EXPECT_NEAR(state.yaw, -M_PI / 2.0, 1e-12);
  EXPECT_DOUBLE_EQ(state.v, 5.0);  // |(v_x, v_y)|
  EXPECT_DOUBLE_EQ(state.steer_angle, 0.1);
  EXPECT_DOUBLE_EQ(state.accel, -0.5);

  const PathPlanner::PoseStamped pose = SimControl::plannerPose(car);
  EXPECT_DOUBLE_EQ(pose.x, 1.0);
  EXPECT_DOUBLE_EQ(pose.y, 2.0);
  EXPECT_DOUBLE_EQ(pose.yaw, 3.0 * M_PI / 2.0);
  EXPECT_DOUBLE_EQ(pose.v, 3.0);  // v_x only
  EXPECT_DOUBLE_EQ(pose.t, 0.0);

  EXPECT_TRUE(SimControl::isFinite(car));
  for (int field = 0; field < 5; ++field)
  {
    SimControl::CarReading bad = car;
    double* fields[] = {&bad.x, &bad.y, &bad.v_x, &bad.v_y, &bad.phi};
    *fields[field] = (field % 2 == 0) ? kNaN : -kInf;
    EXPECT_FALSE(SimControl::isFinite(bad)) << "field " << field;
  }
}

TEST(TakeAnswer, OnlyFiniteAnswersReplaceThePreviousCommand)
{
  struct Case
  {
    double steer;
    double accel;
    bool taken;
  };
  const Case cases[] = {
      {0.2, -1.0, true},   {0.0, 0.0, true},   {kNaN, 1.0, false},  {0.1, kNaN, false},
      {kNaN, kNaN, false}, {kInf, 0.0, false}, {0.0, -kInf, false},
  };
  for (const Case& c : cases)
  {
    double last_steer_angle = 0.3;
    double last_accel = -0.7;
    MPC::ControlOutput out{};
    out.steer = c.steer;
    out.accel = c.accel;
    EXPECT_EQ(SimControl::takeAnswer(out, &last_steer_angle, &last_accel), c.taken);
    EXPECT_DOUBLE_EQ(last_steer_angle, c.taken ? c.steer : 0.3);
    EXPECT_DOUBLE_EQ(last_accel, c.taken ? c.accel : -0.7);
  }

  // An update that writes nothing leaves the output unanswered: no command.
  double last_steer_angle = 0.0;
  double last_accel = 0.0;
  EXPECT_FALSE(SimControl::takeAnswer(SimControl::unansweredOutput(), &last_steer_angle, &last_accel));
  EXPECT_EQ(last_steer_angle, 0.0);
  EXPECT_EQ(last_accel, 0.0);
}

// The tick as the node holds it, on the shipped track.
class ControlStep : public ::testing::Test
{
protected:
  void SetUp() override
  {
    PathPlanner::Planner planner;
    ASSERT_TRUE(planner.loadPath(SHIPPED_TRACK, 0.0025));
    ASSERT_EQ(planner.waypoints_.size(), 57u);

    // The car on the track, on its heading, at the reference speed.
    std::vector<PathPlanner::PoseStamped> start;
    planner.getPath(PathPlanner::PoseStamped{-11.7, 13.3, 0.0, 0.0, 0.0}, 0.0, 0.0, 0.0, 0.0, 1.0, 1, &start);
    ASSERT_EQ(start.size(), 1u);
    car_ = SimControl::CarReading{start[0].x, start[0].y, 2.0, 0.0, start[0].yaw};
    tick_ = std::make_unique<SimControl::SimTick>(SimControl::SimConfig{}, std::move(planner));
  }

  bool step(const SimControl::CarReading& car)
  {
    tick_->onCarState(car, 0.0);
    rec_ = tick_->step(0.0);
    return rec_.answered;
  }

  void expectCommandWithinLimits() const
  {
    EXPECT_TRUE(std::isfinite(rec_.steer_command));
    EXPECT_TRUE(std::isfinite(rec_.accel_command));
    EXPECT_LE(std::fabs(rec_.steer_command), M_PI / 6.0 + 1e-2);
    EXPECT_LE(std::fabs(rec_.accel_command), 2.0 + 1e-2);
  }

  std::unique_ptr<SimControl::SimTick> tick_;
  SimControl::CarReading car_{};
  SimControl::SimRecord rec_{};
};

TEST_F(ControlStep, AnswersWithTheHorizonsOfTheConfiguration)
{
  ASSERT_TRUE(step(car_));
  expectCommandWithinLimits();
  const std::vector<PathPlanner::PoseStamped>& track = tick_->track();
  ASSERT_EQ(track.size(), 39u);
  for (const PathPlanner::PoseStamped& pose : track)
    EXPECT_DOUBLE_EQ(pose.v, 2.0);
  EXPECT_NEAR(track[0].t, 0.01, 1e-12);
  ASSERT_EQ(tick_->prediction().size(), 40u);
  EXPECT_NEAR(tick_->prediction()[0].x, car_.x, 1e-2);
  EXPECT_NEAR(tick_->prediction()[0].y, car_.y, 1e-2);
}

TEST_F(ControlStep, HeadingOfThreeHalfPiReachesTheControllerAsMinusHalfPi)
{
  car_.phi = 3.0 * M_PI / 2.0;
  step(car_);
  ASSERT_EQ(tick_->prediction().size(), 40u);
  // The first predicted state is the controller's initial state.
  EXPECT_NEAR(tick_->prediction()[0].yaw, -M_PI / 2.0, 1e-2);
}

TEST_F(ControlStep, ReadingThatIsNotFiniteIsIgnoredAndTheLastGoodOneStaysInUse)
{
  ASSERT_TRUE(step(car_));

  // A reading whose speed is not a number never reaches the controller: the
  // tick answers from the last good reading, exactly as before.
  SimControl::CarReading broken = car_;
  broken.v_x = kNaN;
  EXPECT_FALSE(tick_->onCarState(broken, 0.0));
  rec_ = tick_->step(0.0);
  EXPECT_TRUE(rec_.answered);
  expectCommandWithinLimits();
  ASSERT_EQ(tick_->prediction().size(), 40u);
  EXPECT_NEAR(tick_->prediction()[0].x, car_.x, 1e-2);
  EXPECT_NEAR(tick_->prediction()[0].y, car_.y, 1e-2);
}
}  // namespace
