#pragma once

// Real roots of a quintic on an interval, for the exact nearest point on a
// cubic spline piece: half the derivative of the squared distance from a
// position to a cubic curve is a quintic in the parameter.

#include <array>
#include <vector>

namespace QuinticSolver
{
// a[k] is the coefficient of t^k:
//   f(t) = a0 + a1 t + a2 t^2 + a3 t^3 + a4 t^4 + a5 t^5.
typedef std::array<double, 6> QuinticPolynomial;

// One work item of the root search: the interval (l, r] and the sign-change
// bound on the number of real roots inside it.
struct rootInterval
{
  double l;
  double r;
  int max_roots;
};

// f(x) by Horner's scheme, ((((a5 x + a4) x + a3) x + a2) x + a1) x + a0.
double evaluatePolynomial(const QuinticPolynomial& a, double x);

// Sign changes in the Taylor coefficients g0 .. g5 of f at t (the
// coefficients of f(t + s) in s), walked from g5 down to g0, ignoring every
// coefficient with |g| <= eps.
int descartesSignChanges(const QuinticPolynomial& a, double t, double eps);

// descartesSignChanges at l minus at r: the Budan-Fourier bound on the real
// roots in (l, r]. Reported as it is; a threshold can make it negative, and
// the solver treats that as no root.
int maxNumberOfRealRoots(const QuinticPolynomial& a, double l, double r, double eps);

// Candidate roots in [l, r] into `roots` (cleared first). Items are taken
// last in, first out from a work list that starts with (l, r): an item with
// a bound of 2 or more and a width of at least eps is halved (the right half
// is examined first); an item with a bound of 0 or less is dropped; an item
// with a bound of 1 is bisected to width eps when f(l) < 0 < f(r) at the
// ends of the whole range, and its midpoint becomes a candidate. Candidates
// come out roughly right to left; a falling sign change converges to an end
// of its item, a harmless candidate for a caller that compares distances.
void solveRealRootsSpecialForCubicSplineDerivative(const QuinticPolynomial& a, double l, double r,
                                                   std::vector<double>& roots, double eps, double numerical_eps);

// Every rising root of f in [l, r] (where f passes from below zero to zero
// or above, a minimum of the distance whose half derivative f is) into
// `roots` (cleared first), each to within eps. The items are isolated as
// above; an item with a bound of 1 or more is bisected when f(il) < 0 <=
// f(ir) at its own ends. Unlike the search above, a root is not lost when f
// has other roots between it and l or r.
void risingRoots(const QuinticPolynomial& a, double l, double r, std::vector<double>& roots, double eps,
                 double numerical_eps);
}  // namespace QuinticSolver
