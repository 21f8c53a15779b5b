// Intersection of the line p1 + mu (p2 - p1) with a sphere: the two roots of
//   a mu^2 + b mu + c = 0,  a = |d|^2,  b = 2 d.(p1 - centre),
//   c = |centre|^2 + |p1|^2 - 2 centre.p1 - radius^2,  d = p2 - p1.
#include "trilateration/trilateration.h"

#include <cmath>

int sphereline(vec3d p1, vec3d p2, vec3d centre, double radius, double* mu1, double* mu2)
{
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
  {
    *mu1 = 0;
    *mu2 = 0;
    return -1;
  }
  const double root = std::sqrt(disc);
  *mu1 = (root - b) / (a + a);
  *mu2 = (-b - root) / (a + a);
  return 0;
}
