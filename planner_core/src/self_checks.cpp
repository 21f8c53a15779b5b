/*
 * Tests spline functions supplied by the caller at random parameters and prints timings and
 * largest errors. Length and point-with-distance can fail the run and stop it early; the
 * nearest-point test only reports its error. The draws come from one shared random engine.
 */
#include "planner_core/self_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>

namespace PathPlanner
{
double randomFloat()
{
  // Seeded once, on the first call; threads that call this together need a lock of their own.
  static std::mt19937 engine(std::random_device{}());
  static std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double u = uniform(engine);
  // The distribution may round up to 1.0 from a draw just below it.
  return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

namespace
{
// Processor time per call since `start`, in milliseconds; 0 without calls.
double msecPerCall(std::clock_t start, long calls)
{
  if (calls <= 0)
    return 0.0;
  return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / static_cast<double>(calls);
}

bool failed(std::FILE* out, const char* condition)
{
  std::fprintf(out, "PathPlanner test failed: %s\n", condition);
  std::fflush(out);
  return false;
}

bool checkSplineLength(const SelfCheckSubject& s, std::FILE* out)
{
  const std::clock_t start_clock = std::clock();
  long calls = 0;
  for (int run = 0; run < 100; ++run)
  {
    const double start = randomFloat() * s.spline_max_t;
    // A run takes at most about 10000 steps: a start at a quarter of the range makes some 7500
    // calls.
    const double step = s.spline_max_t / 10000.0;
    // Below any length, so that a first length of 0 still counts as an increase.
    double last_len = -1.0;
    for (double t = start; t < s.spline_max_t; t += step)
    {
      const double len = s.length(0.0, t);
      ++calls;
      // The negated comparison also fails on NaN.
      if (!(len > last_len))
        return failed(out, "len > last_len");
      last_len = len;
    }
  }
  std::fprintf(out, "[OK] Spline length, %lf msec/call.\n", msecPerCall(start_clock, calls));
  return true;
}

void checkSplinePoint(const SelfCheckSubject& s, std::FILE* out)
{
  const std::clock_t start_clock = std::clock();
  long calls = 0;
  double max_error = 0.0;
  for (int run = 0; run < 10000; ++run)
  {
    const double t = randomFloat() * s.spline_max_t;
    const double x = s.x(t);
    const double y = s.y(t);
    // The error compares places, not parameters: where the curve crosses itself, another t may be
    // just as right. The time per call includes the evaluations of x and y.
    const double t_estimated = s.nearest(x, y, 1e-8);
    const double dx = x - s.x(t_estimated);
    const double dy = y - s.y(t_estimated);
    max_error = std::max(max_error, std::sqrt(dx * dx + dy * dy));
    ++calls;
  }
  std::fprintf(out, "[OK] Spline point, max error = %lf, %lf msec/call.\n", max_error, msecPerCall(start_clock, calls));
}

bool checkPointWithDistance(const SelfCheckSubject& s, std::FILE* out)
{
  const std::clock_t start_clock = std::clock();
  long calls = 0;
  double max_error = 0.0;
  for (int run = 0; run < 10000; ++run)
  {
    const double t = randomFloat() * s.spline_max_t;
    // A share of the length left after t, so the wanted point lies before the end: with 40 left, a
    // draw of 0.25 asks for 10.
    const double d = randomFloat() * s.length(t, s.spline_max_t);
    const double t_next = s.point_with_distance(t, d, 1e-8);
    if (!(t_next >= t))
      return failed(out, "t_next >= t");
    max_error = std::max(max_error, std::abs(s.length(t, t_next) - d));
    ++calls;
  }
  std::fprintf(out, "[OK] Point with distance, max error = %lf, %lf msec/call.\n", max_error,
               msecPerCall(start_clock, calls));
  return true;
}
}  // namespace

bool runSelfChecks(const SelfCheckSubject& subject, std::FILE* out)
{
  std::fprintf(out, "PathPlanner Tests begin.\n");
  if (!checkSplineLength(subject, out))
    return false;
  checkSplinePoint(subject, out);
  if (!checkPointWithDistance(subject, out))
    return false;
  std::fflush(out);
  return true;
}

void runSelfChecksOrExit(const SelfCheckSubject& subject)
{
  // The failed condition has already been printed to stderr by the time the process exits.
  if (!runSelfChecks(subject, stderr))
    std::exit(EXIT_FAILURE);
}
}  // namespace PathPlanner
