// Elementary operations on vec3d. Every expression is evaluated in the order
// written (the library is built without floating-point contraction), so that
// near-degenerate inputs take the same branches on every target.
#include "trilateration/trilateration.h"

#include <cmath>

vec3d vdiff(vec3d a, vec3d b)
{
  return vec3d{a.x - b.x, a.y - b.y, a.z - b.z};
}

vec3d vsum(vec3d a, vec3d b)
{
  return vec3d{a.x + b.x, a.y + b.y, a.z + b.z};
}

vec3d vmul(vec3d a, double n)
{
  return vec3d{a.x * n, a.y * n, a.z * n};
}

vec3d vdiv(vec3d a, double n)
{
  return vec3d{a.x / n, a.y / n, a.z / n};
}

double vdist(vec3d a, vec3d b)
{
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double vnorm(vec3d a)
{
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

double dot(vec3d a, vec3d b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

vec3d cross(vec3d a, vec3d b)
{
  return vec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
