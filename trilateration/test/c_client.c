/* A C user of libtrilateration_.so: built as C99 against the public header
 * and linked with -ltrilateration_; its output is checked by
 * test_shared_object. */
#include <stdio.h>
#include <stdlib.h>

#include "trilateration/trilateration.h"

/* Calls the library on small fixed inputs and prints the results without judging them: main
   returns 0 even when a solver reports failure. The location calls share one three-anchor layout
   whose ranges fit a tag near (3, 4, 0). */
int main(void)
{
  vec3d anchors[8] = {{0, 0, 3}, {10, 0, 3}, {0, 10, 3}};
  /* Millimetres, 0 for an anchor not heard: sqrt(3^2 + 4^2 + 3^2) m gives 5831. */
  int ranges[8] = {5831, 8602, 7348, 0, 0, 0, 0, 0};
  vec3d best = {0, 0, 0};
  vec3d cand1, cand2, refined;
  vec3d x_axis = {1, 0, 0};
  vec3d y_axis = {0, 1, 0};
  vec3d p1 = {-2, 0, 0};
  vec3d p2 = {2, 0, 0};
  vec3d origin = {0, 0, 0};
  vec3d z_axis;
  double mu1 = 0, mu2 = 0, fit_error = 0, gdop = 0;
  int result, retries = 0, pass_no = 0;
  anc_range entries[3] = {{0, 300}, {1, 100}, {2, 200}};

  result = GetLocation(&best, anchors, ranges);
  printf("GetLocation %d %.3f %.3f %.3f\n", result, best.x, best.y, best.z);
  printf("valid_anc_num %d:%d %d:%d %d:%d %d:%d\n", valid_anc_num[0].id, valid_anc_num[0].dist, valid_anc_num[1].id,
         valid_anc_num[1].dist, valid_anc_num[2].id, valid_anc_num[2].dist, valid_anc_num[3].id, valid_anc_num[3].dist);

  z_axis = cross(x_axis, y_axis);
  printf("cross %g %g %g dot %g norm %g\n", z_axis.x, z_axis.y, z_axis.z, dot(x_axis, y_axis),
         vnorm(vsum(x_axis, y_axis)));
  /* a = 16, b = -16, c = 3, so disc = 64, mu1 = 0.75 and mu2 = 0.25. */
  result = sphereline(p1, p2, origin, 1, &mu1, &mu2);
  printf("sphereline %d %g %g\n", result, mu1, mu2);

  /* Metres here. The fourth anchor repeats the first, so the result is 3 and refined stays
     unwritten; cand1.z is near 6, cand2.z near 0. */
  result = trilateration(&cand1, &cand2, &refined, anchors[0], 5.831, anchors[1], 8.602, anchors[2], 7.348, anchors[0],
                         5.831, 0.001);
  printf("trilateration %d %.2f %.2f %.2f %.2f\n", result, cand1.x, cand1.y, cand1.z, cand2.z);
  result = robust_3dlocate(&cand1, &cand2, &refined, &retries, &fit_error, &gdop, anchors[0], 5.831, anchors[1], 8.602,
                           anchors[2], 7.348, anchors[0], 5.831, &pass_no);
  printf("robust_3dlocate %d retries %d\n", result, retries);

  /* Ascending dist puts the ids in the order 1, 2, 0. */
  qsort(entries, 3, sizeof entries[0], cmp);
  printf("sorted %d %d %d\n", entries[0].id, entries[1].id, entries[2].id);
  return 0;
}
