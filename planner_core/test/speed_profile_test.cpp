// The speed profile against speeds worked out by hand: straights that
// accelerate and brake, steady bends at the grip's speed, the braking run
// into a bend (across a closed track's join too), the lateral-jerk limit of
// an S-bend, and refused input.
#include <planner_core/speed_profile.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using SpeedProfile::Limits;
using SpeedProfile::Profile;

// Samples every ds metres over [0, length] with curvature kappa(s).
struct Track
{
  std::vector<double> s, parameter, curvature;
};
Track sampled(double length, double ds, const std::function<double(double)>& kappa)
{
  Track t;
  const int n = static_cast<int>(std::lround(length / ds));
  for (int i = 0; i <= n; ++i)
  {
    const double s = length * i / n;
    t.s.push_back(s);
    t.parameter.push_back(10.0 * s);  // any increasing parameter
    t.curvature.push_back(kappa(s));
  }
  return t;
}

Profile profileOf(const Track& t, bool closed, const Limits& limits)
{
  Profile p;
  EXPECT_TRUE(SpeedProfile::computeProfile(t.s, t.parameter, t.curvature, closed, limits, &p));
  return p;
}

struct Case
{
  const char* name;
  double length;
  bool closed;
  std::function<double(double)> kappa;
  Limits limits;
  std::function<double(double)> expected;  // v(s)
};

Limits limits(double grip, double fraction, double v_max, double accel, double brake)
{
  Limits l;
  l.grip = grip;
  l.grip_fraction = fraction;
  l.v_max = v_max;
  l.accel = accel;
  l.brake = brake;
  return l;
}

std::vector<Case> cases()
{
  const double k_bend = 1.0;  // 1 m radius from 4 m to 6 m of a 10 m lap
  auto bend = [=](double s) { return s >= 4.0 && s <= 6.0 ? k_bend : 0.0; };
  return {
      {"open straight: accelerate from rest, cap, brake to rest", 10.0, false, [](double) { return 0.0; },
       limits(3.5, 1.0, 2.0, 1.0, 2.0),
       [](double s) {
         return std::min({2.0, std::sqrt(2.0 * 1.0 * s), std::sqrt(2.0 * 2.0 * (10.0 - s))});
       }},
      {"closed circle of 0.5 m radius at the grip's speed", M_PI, true, [](double) { return 2.0; },
       limits(3.6, 0.8, 5.0, 1.0, 1.0), [](double) { return std::sqrt(0.8 * 3.6 / 2.0); }},
      {"closed circle slower than the grip: v_max", M_PI, true, [](double) { return 2.0; },
       limits(3.6, 1.0, 0.5, 1.0, 1.0), [](double) { return 0.5; }},
      {"closed lap: brakes into the bend, accelerates out of it", 10.0, true, bend, limits(4.0, 1.0, 3.0, 1.0, 2.0),
       [](double s)
       {
         const double v_bend = 2.0;
         if (s >= 4.0 && s <= 6.0)
           return v_bend;
         const double to_bend = s < 4.0 ? 4.0 - s : 14.0 - s, from_bend = s > 6.0 ? s - 6.0 : s + 4.0;
         return std::min({3.0, std::sqrt(v_bend * v_bend + 2.0 * 2.0 * to_bend),
                          std::sqrt(v_bend * v_bend + 2.0 * 1.0 * from_bend)});
       }},
      {"closed lap whose bend lies across the join", 10.0, true,
       [=](double s) { return s <= 1.0 || s >= 9.0 ? k_bend : 0.0; }, limits(1.0, 1.0, 3.0, 0.5, 0.5),
       [](double s)
       {
         if (s <= 1.0 || s >= 9.0)
           return 1.0;
         const double to_bend = 9.0 - s, from_bend = s - 1.0;
         return std::min({3.0, std::sqrt(1.0 + 2.0 * 0.5 * to_bend), std::sqrt(1.0 + 2.0 * 0.5 * from_bend)});
       }},
  };
}

class ProfileCases : public testing::TestWithParam<Case>
{
};

TEST_P(ProfileCases, SpeedsAsWorkedOut)
{
  const Case& c = GetParam();
  const Track t = sampled(c.length, 0.01, c.kappa);
  const Profile p = profileOf(t, c.closed, c.limits);
  ASSERT_EQ(p.v.size(), t.s.size());
  EXPECT_DOUBLE_EQ(p.length, c.length);
  for (std::size_t i = 0; i < t.s.size(); ++i)
    ASSERT_NEAR(p.v[i], c.expected(t.s[i]), 1e-9) << c.name << " at s = " << t.s[i];
  if (c.closed)
  {
    EXPECT_EQ(p.v.back(), p.v.front());
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, ProfileCases, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// Curvature flipping from -0.67 to +0.67 1/m within 0.3 m: the grip alone
// would allow 2.3 m/s through the flip; the jerk limit takes it down to
// (j_max / |dkappa/ds|)^(1/3), and without a limit nothing changes.
TEST(LateralJerk, SlowsTheFlipOfAnSBend)
{
  auto kappa = [](double s) { return s < 5.0 ? -0.67 : s > 5.3 ? 0.67 : -0.67 + (s - 5.0) / 0.3 * 1.34; };
  const Track t = sampled(10.0, 0.01, kappa);
  Limits l = limits(3.6, 1.0, 3.0, 100.0, 100.0);
  l.start_speed = l.end_speed = 3.0;
  const Profile free = profileOf(t, false, l);
  l.lateral_jerk = 10.0;
  const Profile limited = profileOf(t, false, l);
  const double slope = 1.34 / 0.3;
  const double grip_speed = std::sqrt(3.6 / 0.67);
  const std::size_t mid = 515;  // s = 5.15 m, curvature 0
  EXPECT_NEAR(free.v[mid], 3.0, 1e-12);
  EXPECT_NEAR(limited.v[mid], std::cbrt(10.0 / slope), 1e-9);
  EXPECT_NEAR(limited.v[200], grip_speed, 1e-9);  // the steady bend is left to the grip
  EXPECT_NEAR(free.v[200], grip_speed, 1e-9);
}

// Times, positions and parameters along a profile.
TEST(ProfileQueries, TimesDistancesAndWrapping)
{
  const Track circle = sampled(2.0, 0.01, [](double) { return 1.0; });
  const Profile p = profileOf(circle, true, limits(1.0, 1.0, 5.0, 1.0, 1.0));
  EXPECT_NEAR(p.driveTime(), 2.0, 1e-12);  // 2 m at 1 m/s
  EXPECT_NEAR(p.timeTo(5.0), 5.0, 1e-12);  // two laps and a half
  EXPECT_NEAR(p.speedAt(-0.5), 1.0, 1e-12);
  EXPECT_NEAR(p.wrap(-0.5), 1.5, 1e-12);
  EXPECT_NEAR(p.parameterAt(2.25), 2.5, 1e-12);
  EXPECT_NEAR(p.distanceAt(12.5), 1.25, 1e-12);

  const Track straight = sampled(2.0, 0.01, [](double) { return 0.0; });
  const Profile q = profileOf(straight, false, limits(1.0, 1.0, 5.0, 1.0, 1.0));
  // From rest to rest at 1 m/s^2 over 2 m: sqrt(2) s up to 1 m, as long down
  // (each step at constant acceleration: exact).
  EXPECT_NEAR(q.driveTime(), 2.0 * std::sqrt(2.0), 1e-9);
  EXPECT_EQ(q.speedAt(3.0), 0.0);
  EXPECT_EQ(q.wrap(3.0), 2.0);
}

TEST(ProfileInput, RefusedWithAReason)
{
  Limits ok;
  EXPECT_EQ(SpeedProfile::limitsProblem(ok), "");
  const struct
  {
    double Limits::*field;
    double value;
  } bad[] = {{&Limits::grip, 0.0},
             {&Limits::grip, std::numeric_limits<double>::quiet_NaN()},
             {&Limits::grip_fraction, 1.5},
             {&Limits::grip_fraction, 0.0},
             {&Limits::v_max, -1.0},
             {&Limits::accel, 0.0},
             {&Limits::brake, std::numeric_limits<double>::infinity()},
             {&Limits::lateral_jerk, -1.0},
             {&Limits::start_speed, -0.1},
             {&Limits::end_speed, std::numeric_limits<double>::quiet_NaN()}};
  const Track t = sampled(1.0, 0.1, [](double) { return 0.0; });
  for (const auto& b : bad)
  {
    Limits l;
    l.*b.field = b.value;
    EXPECT_NE(SpeedProfile::limitsProblem(l), "");
    Profile p;
    p.v = {1.0};
    EXPECT_FALSE(SpeedProfile::computeProfile(t.s, t.parameter, t.curvature, false, l, &p));
    EXPECT_TRUE(p.v.empty());
  }

  Profile p;
  Track shuffled = t;
  std::swap(shuffled.s[3], shuffled.s[4]);
  Track nan = t;
  nan.curvature[2] = std::numeric_limits<double>::quiet_NaN();
  Track short_sizes = t;
  short_sizes.parameter.pop_back();
  Track late_start = t;
  late_start.s[0] = -0.1;
  for (const Track* bad_track : {&shuffled, &nan, &short_sizes, &late_start})
    EXPECT_FALSE(SpeedProfile::computeProfile(bad_track->s, bad_track->parameter, bad_track->curvature, true, ok, &p));
  EXPECT_FALSE(SpeedProfile::computeProfile({0.0}, {0.0}, {0.0}, false, ok, &p));
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(p.speedAt(1.0), 0.0);
}
}  // namespace
