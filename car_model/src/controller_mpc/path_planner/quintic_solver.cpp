/*
 * Finds real roots of a quintic on an interval by counting sign changes, halving and bisecting.
 * The difference of the counts at two ends bounds the roots between them; intervals with a bound
 * of zero are dropped, those with two or more are split, and the rest go to bisection. One solver
 * tests for a rise once over the whole range, the other at the ends of each final interval.
 */
#include "controller_mpc/quintic_solver.h"

#include <cmath>

namespace QuinticSolver
{
double evaluatePolynomial(const QuinticPolynomial& a, double x)
{
  return ((((a[5] * x + a[4]) * x + a[3]) * x + a[2]) * x + a[1]) * x + a[0];
}

// Entry g[k] is the k-th derivative at t divided by k!, the coefficients of the polynomial shifted
// to t.
int descartesSignChanges(const QuinticPolynomial& a, double t, double eps)
{
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double t4 = t3 * t;
  const double t5 = t4 * t;
  const double g[6] = {
      a[0] + a[1] * t + a[2] * t2 + a[3] * t3 + a[4] * t4 + a[5] * t5,
      a[1] + 2 * a[2] * t + 3 * a[3] * t2 + 4 * a[4] * t3 + 5 * a[5] * t4,
      a[2] + 3 * a[3] * t + 6 * a[4] * t2 + 10 * a[5] * t3,
      a[3] + 4 * a[4] * t + 10 * a[5] * t2,
      a[4] + 5 * a[5] * t,
      a[5],
  };
  int changes = 0;
  int last_sign = 0;
  for (int k = 5; k >= 0; --k)
  {
    // Values within eps of zero carry no reliable sign and are skipped, as is NaN, which fails the
    // comparison.
    if (!(std::abs(g[k]) > eps))
      continue;
    const int sign = g[k] > 0 ? 1 : -1;
    if (last_sign != 0 && sign != last_sign)
      ++changes;
    last_sign = sign;
  }
  return changes;
}

// For x^2 - 3x + 2 on [0, 3] the shifted coefficients are (2, -3, 1) and (2, 3, 1), so the bound
// is 2 - 0 = 2.
int maxNumberOfRealRoots(const QuinticPolynomial& a, double l, double r, double eps)
{
  return descartesSignChanges(a, l, eps) - descartesSignChanges(a, r, eps);
}

namespace
{
// Bisection of [bl, br] on the sign of f down to width eps; also ends when
// the midpoint no longer falls strictly inside (adjacent doubles).
double bisectRoot(const QuinticPolynomial& a, double bl, double br, double eps)
{
  while (br - bl > eps)
  {
    const double m = (bl + br) / 2.0;
    if (!(m > bl && m < br))
      break;
    // A value of exactly zero moves the left end, so that root stays inside the bracket.
    if (evaluatePolynomial(a, m) > 0)
      br = m;
    else
      bl = m;
  }
  return (bl + br) / 2.0;
}
}  // namespace

void solveRealRootsSpecialForCubicSplineDerivative(const QuinticPolynomial& a, double l, double r,
                                                   std::vector<double>& roots, double eps, double numerical_eps)
{
  roots.clear();
  std::vector<rootInterval> work;
  work.reserve(10);
  work.push_back(rootInterval{l, r, maxNumberOfRealRoots(a, l, r, numerical_eps)});
  // Only a rise from f(l) < 0 to f(r) > 0 over the whole range is searched.
  const bool rising = evaluatePolynomial(a, l) < 0 && evaluatePolynomial(a, r) > 0;
  while (!work.empty())
  {
    const rootInterval item = work.back();
    work.pop_back();
    if (item.max_roots >= 2 && item.r - item.l >= eps)
    {
      const double mid = (item.l + item.r) / 2.0;
      // Halves that cannot shrink any more (adjacent doubles) are not split.
      if (mid > item.l && mid < item.r)
      {
        work.push_back(rootInterval{item.l, mid, maxNumberOfRealRoots(a, item.l, mid, numerical_eps)});
        // Pushed last and so taken first: roots come out from right to left.
        work.push_back(rootInterval{mid, item.r, maxNumberOfRealRoots(a, mid, item.r, numerical_eps)});
        continue;
      }
    }
    if (item.max_roots <= 0)
      continue;
    if (rising)
      roots.push_back(bisectRoot(a, item.l, item.r, eps));
  }
}

void risingRoots(const QuinticPolynomial& a, double l, double r, std::vector<double>& roots, double eps,
                 double numerical_eps)
{
  roots.clear();
  // Depth-first halving keeps at most one pending item per level.
  rootInterval work[80];
  // A split takes one item and adds two, so pending grows by one per level; a full array ends the
  // splitting instead of overflowing.
  int pending = 0;
  work[pending++] = rootInterval{l, r, maxNumberOfRealRoots(a, l, r, numerical_eps)};
  while (pending > 0)
  {
    const rootInterval item = work[--pending];
    if (item.max_roots <= 0)
      continue;
    const double mid = (item.l + item.r) / 2.0;
    if (item.max_roots >= 2 && item.r - item.l >= eps && mid > item.l && mid < item.r && pending + 2 <= 80)
    {
      work[pending++] = rootInterval{item.l, mid, maxNumberOfRealRoots(a, item.l, mid, numerical_eps)};
      work[pending++] = rootInterval{mid, item.r, maxNumberOfRealRoots(a, mid, item.r, numerical_eps)};
      continue;
    }
    // A root exactly on a shared end counts for the left interval only, because the right one then
    // starts at zero, not below it.
    if (evaluatePolynomial(a, item.l) < 0 && !(evaluatePolynomial(a, item.r) < 0))
      roots.push_back(bisectRoot(a, item.l, item.r, eps));
  }
}
}  // namespace QuinticSolver
