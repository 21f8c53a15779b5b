// Geometry rate of three anchors as seen from a tag: the largest |cosine|
// between the unit directions tag -> anchor. 0 is ideal, 1 degenerate.
#include "trilateration/trilateration.h"

#include <cmath>

namespace
{
vec3d unit_towards(vec3d anchor, vec3d tag)
{
  const vec3d d = vdiff(anchor, tag);
  return vdiv(d, vnorm(d));
}
}  // namespace

double gdoprate(vec3d tag, vec3d a1, vec3d a2, vec3d a3)
{
  const vec3d u1 = unit_towards(a1, tag);
  const vec3d u2 = unit_towards(a2, tag);
  const vec3d u3 = unit_towards(a3, tag);
  const double g1 = std::fabs(dot(u1, u2));
  const double g2 = std::fabs(dot(u2, u3));
  const double g3 = std::fabs(dot(u3, u1));
  // Written as comparisons (not fmax) so that a NaN rate stays NaN.
  double rate = g1 < g2 ? g2 : g1;
  if (rate < g3)
    rate = g3;
  // Unit vectors rounded to a length just above 1 give a |cosine| just above
  // 1 for two anchors on one ray; the rate is a cosine, at most 1.
  if (rate > 1)
    rate = 1;
  return rate;
}
