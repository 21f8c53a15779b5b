// Four-sphere trilateration. The first three spheres give two mirror-image
// candidates; the fourth chooses the nearer one and refines the position
// along the segment between them (cases A to E of refine_on_segment).
//
// Local frame of the first three anchors: ex along p1 -> p2, ey in the plane
// towards p3, ez = ex x ey; with h = |p2 - p1|, i = ex.(p3 - p1),
// j = ey.(p3 - p1):
//   x = (r1^2 - r2^2) / 2h + h/2
//   y = (r1^2 - r3^2 + i^2) / 2j + j/2 - x i / j
//   z = +-sqrt(r1^2 - x^2 - y^2)
#include "trilateration/trilateration.h"

#include <cmath>

namespace
{
bool finite(vec3d v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The solve multiplies squared lengths (the fourth sphere's discriminant is
// of the fourth degree in them): its lengths must stay where a fourth power
// is a normal double, with room for the sums. Beyond these bounds the
// squares over- or underflow and the mirror candidate can come out as the
// answer.
constexpr double kLargestLength = 1e75;  // 16 * length^4 below DBL_MAX
constexpr double kSmallestRoom = 1e-75;  // length^4 well above DBL_MIN

double largest_coordinate(vec3d v)
{
  return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
}

// Coordinates and ranges below kLargestLength, and a room (its largest
// anchor separation or range) of at least kSmallestRoom unless it has no size
// at all (all anchors at one point with zero ranges: coincident anchors).
bool within_scale(const vec3d (&p)[4], const double (&r)[4])
{
  double largest = 0, room = 0;
  for (int k = 0; k < 4; ++k)
  {
    largest = std::fmax(largest, std::fmax(largest_coordinate(p[k]), std::fabs(r[k])));
    room = std::fmax(room, std::fabs(r[k]));
    for (int l = 0; l < k; ++l)
      room = std::fmax(room, largest_coordinate(vdiff(p[k], p[l])));
  }
  return largest <= kLargestLength && (room == 0 || room >= kSmallestRoom);
}

// Every anchor and range finite and the tolerance a positive finite number;
// otherwise the tolerance tests below pass NaN through and a "success" would
// carry positions that are not numbers. Lengths within the bounds above.
bool valid_input(vec3d p1, double r1, vec3d p2, double r2, vec3d p3, double r3, vec3d p4, double r4, double tol)
{
  if (!(finite(p1) && finite(p2) && finite(p3) && finite(p4) && std::isfinite(r1) && std::isfinite(r2) &&
        std::isfinite(r3) && std::isfinite(r4) && std::isfinite(tol) && tol > 0))
    return false;
  const vec3d anchors[4] = {p1, p2, p3, p4};
  const double ranges[4] = {r1, r2, r3, r4};
  return within_scale(anchors, ranges);
}

// Writes the candidates through the pointers that are not null.
void write_candidates(vec3d* cand1, vec3d* cand2, vec3d c1, vec3d c2)
{
  if (cand1)
    *cand1 = c1;
  if (cand2)
    *cand2 = c2;
}

// Distances are compared with <=: a distance equal to tol is too close.
bool within(vec3d a, vec3d b, double tol)
{
  return vnorm(vdiff(a, b)) <= tol;
}

bool fits_range(vec3d anchor, vec3d q, double range, double tol)
{
  return std::fabs(vnorm(vdiff(anchor, q)) - range) <= tol;
}

// Collinear anchors: the two points of the axis at r1 from p1. Result 3 with
// the fitting point as both candidates, or -2 when neither fits.
int collinear_point(vec3d& cand1, vec3d& cand2, vec3d p1, double r1, vec3d p2, double r2, vec3d p3, double r3, vec3d ex,
                    double tol)
{
  const double signed_r1[2] = {r1, -r1};
  for (double r : signed_r1)
  {
    const vec3d q = vsum(p1, vmul(ex, r));
    if (fits_range(p2, q, r2, tol) && fits_range(p3, q, r3, tol))
    {
      cand1 = q;
      cand2 = q;
      return 3;
    }
  }
  return -2;
}

// The point P(mu) = cand1 + e (mu L) of the segment cand1 -> cand2.
vec3d on_segment(vec3d cand1, vec3d cand2, double mu)
{
  const double length = vnorm(vdiff(cand2, cand1));
  const vec3d e = vdiv(vdiff(cand2, cand1), length);
  return vsum(cand1, vmul(e, mu * length));
}

bool inside_open(double mu)
{
  return 0 < mu && mu < 1;
}

bool outside(double mu)
{
  return mu < 0 || mu > 1;
}

// Tangent line (mu1 == mu2): mu moves by half its distance to the nearest of
// 0, 0.5 and 1, with the signs of these formulas.
double tangent_mu(double mu)
{
  if (mu <= 0.25)
    return mu - mu * 0.5;
  if (mu <= 0.5)
    return mu - (0.5 - mu) * 0.5;
  if (mu <= 0.75)
    return mu - (mu - 0.5) * 0.5;
  return mu - (1 - mu) * 0.5;
}

// Best point from the crossings mu1 >= mu2 of the fourth sphere with the
// segment cand1 (mu = 0) -> cand2 (mu = 1). Cases in order, first match wins.
vec3d refine_on_segment(vec3d cand1, vec3d cand2, double mu1, double mu2)
{
  // A: both crossings behind cand1: halfway from cand1 to the nearer one.
  if (mu1 < 0 && mu2 < 0)
  {
    double mu = std::fabs(mu1) > std::fabs(mu2) ? mu2 : mu1;
    mu = mu * 0.5;
    return on_segment(cand1, cand2, mu);
  }
  // B: both candidates inside the sphere: halfway between cand2 and the
  // crossing beyond it.
  if ((mu1 < 0 && mu2 > 1) || (mu2 < 0 && mu1 > 1))
  {
    const double mu = mu1 > mu2 ? mu1 : mu2;
    const vec3d q = on_segment(cand1, cand2, mu);
    return vsum(q, vmul(vdiff(cand2, q), 0.5));
  }
  // C: exactly one crossing strictly inside the segment.
  if ((inside_open(mu1) && outside(mu2)) || (inside_open(mu2) && outside(mu1)))
  {
    double mu = (0 <= mu1 && mu1 <= 1) ? mu1 : mu2;
    if (mu <= 0.5)
      mu = mu - mu * 0.5;
    else
      mu = mu - (1 - mu) * 0.5;
    return on_segment(cand1, cand2, mu);
  }
  // D: tangent line.
  if (mu1 == mu2)
    return on_segment(cand1, cand2, tangent_mu(mu1));
  // E: the midpoint of the two crossings.
  return on_segment(cand1, cand2, (mu1 + mu2) * 0.5);
}

// The fourth sphere: orders the candidates (nearer p4 first, ties keep the
// order) and returns the refined position. Up to ten radii r4, r4 + 0.1, ...
// are tried until one reaches the line; if none does, the nearer candidate.
vec3d use_fourth_sphere(vec3d& cand1, vec3d& cand2, vec3d p4, double r4)
{
  if (vnorm(vdiff(cand1, p4)) > vnorm(vdiff(cand2, p4)))
  {
    const vec3d nearer = cand2;
    cand2 = cand1;
    cand1 = nearer;
  }
  double mu1 = 0;
  double mu2 = 0;
  double radius = r4;
  bool met = false;
  for (int attempt = 0; attempt < 10 && !met; ++attempt)
  {
    met = sphereline(cand1, cand2, p4, radius, &mu1, &mu2) == 0;
    radius += 0.1;
  }
  if (!met)
    return cand1;
  return refine_on_segment(cand1, cand2, mu1, mu2);
}
}  // namespace

namespace
{
// The first three spheres: -1 (coincident anchors), -2 (collinear miss), -3
// (the spheres miss), -4 (the position overflows), 3 (collinear anchors: the
// single fitting point in both candidates) or 0 (the two mirror candidates
// of the intersection). c1 and c2 are written for 3 and 0 only.
int three_spheres(vec3d p1, double r1, vec3d p2, double r2, vec3d p3, double r3, double tol, vec3d& c1, vec3d& c2)
{
  // Anchor separation.
  if (within(p3, p1, tol) || within(p3, p2, tol))
    return -1;
  const double h = vnorm(vdiff(p2, p1));
  if (h <= tol)
    return -1;

  // Local frame.
  const vec3d ex = vdiv(vdiff(p2, p1), h);
  const vec3d t1 = vdiff(p3, p1);
  const double i = dot(ex, t1);
  vec3d ey = vdiff(t1, vmul(ex, i));
  const double t = vnorm(ey);
  double j = 0;
  if (t > tol)
  {
    ey = vdiv(ey, t);
    j = dot(ey, t1);
  }
  if (std::fabs(j) <= tol)
  {
    vec3d q1{0, 0, 0};
    vec3d q2{0, 0, 0};
    const int result = collinear_point(q1, q2, p1, r1, p2, r2, p3, r3, ex, tol);
    if (result == 3 && !finite(q1))
      return -4;
    if (result == 3)
    {
      c1 = q1;
      c2 = q2;
    }
    return result;
  }

  // Three-sphere intersection.
  const vec3d ez = cross(ex, ey);
  const double x = (r1 * r1 - r2 * r2) / (h + h) + h / 2;
  const double y = (r1 * r1 - r3 * r3 + i * i) / (j + j) + j / 2 - x * i / j;
  const double s = r1 * r1 - x * x - y * y;
  if (s < -tol)
    return -3;
  // Slightly negative s (within tol) counts as touching spheres.
  const double z = s > 0 ? std::sqrt(s) : 0;
  vec3d q = vsum(p1, vmul(ex, x));
  q = vsum(q, vmul(ey, y));
  const vec3d up = vsum(q, vmul(ez, z));
  const vec3d down = vsum(q, vmul(ez, -z));
  // Finite input can still overflow: ranges of 1e300 square to infinity.
  if (!finite(up) || !finite(down))
    return -4;
  c1 = up;
  c2 = down;
  return 0;
}
}  // namespace

int trilateration(vec3d* cand1, vec3d* cand2, vec3d* best, vec3d p1, double r1, vec3d p2, double r2, vec3d p3,
                  double r3, vec3d p4, double r4, double tol)
{
  if (!valid_input(p1, r1, p2, r2, p3, r3, p4, r4, tol))
    return -4;
  // The candidates are worked on here and copied out at the end, so that a
  // null output pointer is never dereferenced, whichever path is taken, and
  // nothing is written unless every coordinate is a number.
  vec3d c1{0, 0, 0};
  vec3d c2{0, 0, 0};
  const int stage = three_spheres(p1, r1, p2, r2, p3, r3, tol, c1, c2);
  if (stage == 3)
    write_candidates(cand1, cand2, c1, c2);
  if (stage != 0)
    return stage;

  // Fourth anchor on one of the first three: three-sphere result.
  if (within(p4, p1, tol) || within(p4, p2, tol) || within(p4, p3, tol))
  {
    write_candidates(cand1, cand2, c1, c2);
    return 3;
  }

  const vec3d refined = use_fourth_sphere(c1, c2, p4, r4);
  if (!finite(refined))
    return -4;
  write_candidates(cand1, cand2, c1, c2);
  if (best)
    *best = refined;
  return 4;
}
