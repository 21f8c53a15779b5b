#pragma once

#include <cstdio>
#include <functional>

namespace PathPlanner
{
// Uniform in [0, 1), from one Mersenne Twister (mt19937) shared by the whole
// process and seeded once from a random device on first use: results differ
// from run to run.
double randomFloat();

// The queries of a loaded planner that the self-checks exercise.
struct SelfCheckSubject
{
  double spline_max_t = 0.0;
  std::function<double(double)> x;                                    // X(t)
  std::function<double(double)> y;                                    // Y(t)
  std::function<double(double, double)> length;                       // lengthOfSpline(a, b)
  std::function<double(double, double, double)> nearest;              // nearestPointOnSpline(x, y, eps)
  std::function<double(double, double, double)> point_with_distance;  // pointWithFixedDistance(t, d, eps)
};

// The planner's timed consistency checks, reporting to `out`:
//   "PathPlanner Tests begin."
//   "[OK] Spline length, %lf msec/call."     arc length grows with the parameter
//   "[OK] Spline point, max error = %lf, %lf msec/call."      nearest point of points on the spline
//   "[OK] Point with distance, max error = %lf, %lf msec/call."  look-ahead against the arc length
// Times are processor time (std::clock) per call. Returns false right after
// writing the failed condition ("len > last_len" or "t_next >= t") when one
// of the two checks fails; the [OK] lines carry the errors, whatever they are.
bool runSelfChecks(const SelfCheckSubject& subject, std::FILE* out);

// What both planner builds' runTests do: the checks on standard error, and
// the end of the program with a failure status when one fails.
void runSelfChecksOrExit(const SelfCheckSubject& subject);
}  // namespace PathPlanner
