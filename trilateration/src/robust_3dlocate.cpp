// Robust location from four anchors: every pass inflates inconsistent ranges
// step by step, and the four anchor orders are tried in turn, keeping the
// four-sphere result whose geometry rate over its first three anchors is
// lowest (best).
#include "trilateration/trilateration.h"

#include <cmath>

namespace
{
constexpr double kTolerance = 0.001;  // 1 mm in metres
constexpr double kRangeStep = 0.1;    // 10 cm in metres
constexpr int kMaxInflations = 10;    // so at most eleven solver calls a pass
constexpr int kPasses = 4;

struct Anchor
{
  vec3d position;
  double range;
};

struct PassResult
{
  int result;  // 3, 4, or negative when the pass failed
  int retries;
  vec3d cand1;
  vec3d cand2;
  vec3d best;
};

// One pass over the anchors in the given order. Coincident anchors (-1) fail
// at once; spheres that miss (-3) or a collinear miss (-2) are retried with
// every range 0.1 larger.
PassResult run_pass(const Anchor (&a)[4])
{
  double range[4] = {a[0].range, a[1].range, a[2].range, a[3].range};
  PassResult pass{0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  pass.result = trilateration(&pass.cand1, &pass.cand2, &pass.best, a[0].position, range[0], a[1].position, range[1],
                              a[2].position, range[2], a[3].position, range[3], kTolerance);
  while ((pass.result == -2 || pass.result == -3) && pass.retries < kMaxInflations)
  {
    for (double& r : range)
      r += kRangeStep;
    ++pass.retries;
    pass.result = trilateration(&pass.cand1, &pass.cand2, &pass.best, a[0].position, range[0], a[1].position, range[1],
                                a[2].position, range[2], a[3].position, range[3], kTolerance);
  }
  return pass;
}

// sqrt(sum_k (|best - p_k| - r_k)^2), summed in anchor order, uninflated ranges.
double fit_residual(vec3d best, const Anchor (&a)[4])
{
  double sum = 0;
  for (const Anchor& anchor : a)
  {
    const double e = vnorm(vdiff(best, anchor.position)) - anchor.range;
    sum += e * e;
  }
  return std::sqrt(sum);
}

// (p1, p2, p3, p4) <- (p2, p3, p4, p1), ranges with them.
void rotate(Anchor (&a)[4])
{
  const Anchor first = a[0];
  a[0] = a[1];
  a[1] = a[2];
  a[2] = a[3];
  a[3] = first;
}
}  // namespace

int robust_3dlocate(vec3d* cand1, vec3d* cand2, vec3d* best, int* retries, double* fit_error, double* gdop, vec3d p1,
                    double r1, vec3d p2, double r2, vec3d p3, double r3, vec3d p4, double r4, int* pass_no)
{
  // Every output is written on some path: a null one is refused up front,
  // before anything is written.
  if (!cand1 || !cand2 || !best || !retries || !fit_error || !gdop || !pass_no)
    return -1;
  Anchor anchors[4] = {{p1, r1}, {p2, r2}, {p3, r3}, {p4, r4}};
  int failed_passes = 0;
  int result = 0;
  bool kept = false;  // a result was written through the outputs
  double best_rate = 1.0;
  *gdop = 1.0;

  for (int passes_left = kPasses; passes_left > 0; --passes_left)
  {
    const PassResult pass = run_pass(anchors);
    if (pass.result == 3)
    {
      *cand1 = pass.cand1;
      *cand2 = pass.cand2;
      *retries = pass.retries;
      result = 3;
      kept = true;
      break;
    }
    if (pass.result != 4)
    {
      // The order is kept, so the next pass repeats this one.
      ++failed_passes;
      continue;
    }
    const double rate = gdoprate(pass.best, anchors[0].position, anchors[1].position, anchors[2].position);
    if (rate <= best_rate)
    {
      *cand1 = pass.cand1;
      *cand2 = pass.cand2;
      *best = pass.best;
      *retries = pass.retries;
      *fit_error = fit_residual(pass.best, anchors);
      *gdop = rate;
      best_rate = rate;
      kept = true;
    }
    *pass_no = kPasses + 1 - passes_left;
    result = 4;
    rotate(anchors);
  }
  // Four-sphere passes whose rate is not a number (a position on one of its
  // anchors) are never kept; if no pass was kept, nothing was written and
  // the call failed.
  return failed_passes > 3 || !kept ? -1 : result;
}
