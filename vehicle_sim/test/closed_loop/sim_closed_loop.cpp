// The simulator setup in closed loop: the car simulator and mpc_sim_node,
// started by the setup's launch file, drive racetrack01.txt for 35 s.
// Asserted: what the setup guarantees (one message per topic per tick,
// finite commands, the node up to the end). Where the node
// places the car is checked by the node's own tests: this listener may join
// after the reset. Measured and reported, without
// bounds: the distance of the car from the track and the largest commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ros/package.h>
#include <ros/ros.h>

#include <car_model/car_state.h>
#include <geometry_msgs/PoseArray.h>
#include <geometry_msgs/Twist.h>
#include <natural_spline/natural_cubic_spline.h>

#include <ros_test_support/sim_node.h>

namespace
{
using SimNodeTest::spinUntil;

const double kDrivingSeconds = 35.0;
const double kTrackScale = 0.0025;

struct StateSample
{
  ros::WallTime at;
  car_model::car_state state;
};

std::string gSequence;  // 'c' cmd_vel, 'p' planned, 'q' predicted, in arrival order
std::vector<geometry_msgs::Twist> gCommands;
std::vector<ros::WallTime> gCommandTimes;
std::vector<StateSample> gStates;
std::size_t gPlanned = 0, gPredicted = 0;

void cmdCallback(const geometry_msgs::Twist::ConstPtr& m)
{
  gSequence += 'c';
  gCommands.push_back(*m);
  gCommandTimes.push_back(ros::WallTime::now());
}
void plannedCallback(const geometry_msgs::PoseArray::ConstPtr&)
{
  gSequence += 'p';
  ++gPlanned;
}
void predictedCallback(const geometry_msgs::PoseArray::ConstPtr&)
{
  gSequence += 'q';
  ++gPredicted;
}
void stateCallback(const car_model::car_state::ConstPtr& m)
{
  gStates.push_back(StateSample{ros::WallTime::now(), *m});
}

// The track as the planner sees it: natural cubic splines x(t), y(t) through
// the scaled points, knot i at t = i.
struct Track
{
  natural_spline::NaturalCubicSpline x, y;
  double max_t = 0.0;

  bool load(const std::string& path)
  {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
      return false;
    std::vector<double> t, xs, ys;
    for (double px, py; std::fscanf(file, "%lf,%lf", &px, &py) == 2;)
    {
      t.push_back(static_cast<double>(t.size()));
      xs.push_back(px * kTrackScale);
      ys.push_back(py * kTrackScale);
    }
    std::fclose(file);
    max_t = t.empty() ? 0.0 : t.back();
    return t.size() >= 2 && x.fit(t, xs) && y.fit(t, ys);
  }

  double distance2(double t, double px, double py) const
  {
    const double dx = x(t) - px;
    const double dy = y(t) - py;
    return dx * dx + dy * dy;
  }

  // Parameter of the nearest point: a coarse scan, then a fine one around it.
  double nearest(double px, double py) const
  {
    double best = 0.0;
    for (double t = 0.0; t <= max_t; t += 0.01)
      if (distance2(t, px, py) < distance2(best, px, py))
        best = t;
    const double from = std::max(0.0, best - 0.02);
    const double to = std::min(max_t, best + 0.02);
    for (double t = from; t <= to; t += 1e-5)
      if (distance2(t, px, py) < distance2(best, px, py))
        best = t;
    return best;
  }
};

TEST(SimClosedLoop, DrivesTheTrack)
{
  Track track;
  ASSERT_TRUE(track.load(ros::package::getPath("car_model") + "/tracks/racetrack01.txt"));

  // The node comes online once the simulator has placed the car.
  ASSERT_TRUE(spinUntil([] { return !gCommands.empty(); }, 90.0)) << "no cmd_vel from the node";
  const ros::WallTime start = gCommandTimes.front();

  spinUntil([] { return false; }, kDrivingSeconds);
  const ros::WallTime end = ros::WallTime::now();

  // One message per topic per tick (the order within a tick cannot be seen
  // from here; see readTickRecord).
  const SimNodeTest::TickRecord record = SimNodeTest::readTickRecord(gSequence, 5);
  const std::size_t ticks = record.ticks;
  ASSERT_GT(ticks, 0u);
  EXPECT_TRUE(record.counts_ok) << record.counts;

  // Finite commands, every tick; the node keeps ticking to the end.
  double max_accel = 0.0, max_steer = 0.0;
  for (std::size_t i = 0; i < ticks; ++i)
  {
    ASSERT_TRUE(std::isfinite(gCommands[i].linear.x) && std::isfinite(gCommands[i].angular.z)) << "tick " << i;
    max_accel = std::max(max_accel, std::fabs(gCommands[i].linear.x));
    max_steer = std::max(max_steer, std::fabs(gCommands[i].angular.z));
  }
  double longest_gap = 0.0;
  for (std::size_t i = 1; i < gCommandTimes.size(); ++i)
    longest_gap = std::max(longest_gap, (gCommandTimes[i] - gCommandTimes[i - 1]).toSec());
  // Generous: a loaded machine delays ticks, a dead node stops them.
  EXPECT_LT(longest_gap, 5.0) << "the node stopped ticking for a while";
  EXPECT_LT((end - gCommandTimes.back()).toSec(), 5.0) << "the node stopped before the end";
  std::vector<std::string> nodes;
  ASSERT_TRUE(ros::master::getNodes(nodes));
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), "/controller_mpc"), nodes.end());

  // Measured: distance from the track over the drive, speed, command range.
  double sum2 = 0.0, max_distance = 0.0, travelled = 0.0;
  std::size_t samples = 0;
  const StateSample* previous = nullptr;
  for (const StateSample& s : gStates)
  {
    if (s.at < start)
      continue;
    const double d = std::sqrt(track.distance2(track.nearest(s.state.x, s.state.y), s.state.x, s.state.y));
    sum2 += d * d;
    max_distance = std::max(max_distance, d);
    if (previous != nullptr)
      travelled += std::hypot(s.state.x - previous->state.x, s.state.y - previous->state.y);
    previous = &s;
    ++samples;
  }
  ASSERT_GT(samples, 0u) << "no car_state while driving";
  const double rms_distance = std::sqrt(sum2 / samples);
  const double seconds = (end - start).toSec();

  char report[512];
  std::snprintf(report, sizeof(report),
                "closed loop over %.1f s: %zu ticks (%.1f per s), %zu car states; travelled %.2f m "
                "(mean speed %.2f m/s); distance from the track RMS %.4f m, largest %.4f m; "
                "largest |accel| %.4f m/s^2, largest |steer| %.4f rad; longest gap between commands %.3f s",
                seconds, ticks, ticks / seconds, samples, travelled, travelled / seconds, rms_distance, max_distance,
                max_accel, max_steer, longest_gap);
  std::printf("%s\n", report);
  ::testing::Test::RecordProperty("report", report);
}
}  // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "sim_closed_loop_test");
  ros::NodeHandle nh;
  ros::Subscriber cmd_sub = nh.subscribe("cmd_vel", 1000, cmdCallback);
  ros::Subscriber planned_sub = nh.subscribe("planned_trajectory", 1000, plannedCallback);
  ros::Subscriber predicted_sub = nh.subscribe("predicted_trajectory", 1000, predictedCallback);
  ros::Subscriber state_sub = nh.subscribe("car_state", 1000, stateCallback);
  return RUN_ALL_TESTS();
}
