// Intersection of the line p1 + mu (p2 - p1) with a sphere: the two roots of
//   a mu^2 + b mu + c = 0,  a = |d|^2,  b = 2 d.(p1 - centre),
//   c = |centre|^2 + |p1|^2 - 2 centre.p1 - radius^2,  d = p2 - p1.
#include "trilateration/trilateration.h"

#include <cmath>

namespace
{
// -1 with 0 written through the outputs that are not null.
int no_intersection(double* mu1, double* mu2)
{
  if (mu1)
    *mu1 = 0;
  if (mu2)
    *mu2 = 0;
  return -1;
}
}  // namespace

int sphereline(vec3d p1, vec3d p2, vec3d centre, double radius, double* mu1, double* mu2)
{
  if (!mu1 || !mu2)
    return no_intersection(mu1, mu2);
  const vec3d d = vdiff(p2, p1);
  const double a = d.x * d.x + d.y * d.y + d.z * d.z;
  const double b = 2 * (d.x * (p1.x - centre.x) + d.y * (p1.y - centre.y) + d.z * (p1.z - centre.z));
  double c = centre.x * centre.x + centre.y * centre.y + centre.z * centre.z;
  c += p1.x * p1.x + p1.y * p1.y + p1.z * p1.z;
  c -= 2 * (centre.x * p1.x + centre.y * p1.y + centre.z * p1.z);
  c -= radius * radius;
  const double disc = b * b - 4 * a * c;

  // a == 0: p1 and p2 coincide, there is no line. disc < 0: the line misses.
  if (a == 0 || disc < 0)
    return no_intersection(mu1, mu2);
  const double root = std::sqrt(disc);
  const double first = (root - b) / (a + a);
  const double second = (-b - root) / (a + a);
  // Input that is not finite, or so large that the squares overflow, gives
  // no intersection rather than parameters that are not numbers.
  if (!std::isfinite(first) || !std::isfinite(second))
    return no_intersection(mu1, mu2);
  *mu1 = first;
  *mu2 = second;
  return 0;
}
