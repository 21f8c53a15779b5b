/*
 * libtrilateration_.so: a 3-D position from ranges to three to eight fixed
 * radio anchors.
 *
 * Plain C interface, usable from C and C++ and from foreign-function loaders
 * (every name below is an unmangled C symbol). Link with -ltrilateration_.
 *
 * Units: the library attaches none to vec3d; GetLocation takes anchor
 * positions in metres and ranges in whole millimetres, and works in metres
 * (tolerance 0.001 = 1 mm, range step 0.1 = 10 cm).
 *
 * Thread safety: everything is reentrant except GetLocation, which rewrites
 * the library-wide table valid_anc_num; GetLocation calls must not overlap.
 * Nothing allocates memory; only GetLocation prints (to standard output).
 */
#ifndef TRILATERATION_TRILATERATION_H
#define TRILATERATION_TRILATERATION_H

#include <stdint.h>

#if defined(__GNUC__)
#define TRILATERATION_API __attribute__((visibility("default")))
#else
#define TRILATERATION_API
#endif

#ifdef __cplusplus
extern "C"
{
#endif

  /* A point or direction: three doubles, passed and returned by value. */
  typedef struct vec3d
  {
    double x;
    double y;
    double z; /* height */
  } vec3d;

  /* One entry of the anchor table valid_anc_num. */
  typedef struct anc_range
  {
    int32_t id;   /* anchor index 0..7 (printed as A0..A7) */
    int32_t dist; /* range in millimetres, > 0 for a valid entry */
  } anc_range;

  /* ---- Vector helpers (pure, no checks) ---------------------------------- */

  TRILATERATION_API vec3d vdiff(vec3d a, vec3d b);  /* a - b */
  TRILATERATION_API vec3d vsum(vec3d a, vec3d b);   /* a + b */
  TRILATERATION_API vec3d vmul(vec3d a, double n);  /* a * n */
  TRILATERATION_API vec3d vdiv(vec3d a, double n);  /* a / n, n unchecked */
  TRILATERATION_API double vdist(vec3d a, vec3d b); /* |a - b| */
  TRILATERATION_API double vnorm(vec3d a);          /* sqrt(x^2 + y^2 + z^2) */
  TRILATERATION_API double dot(vec3d a, vec3d b);   /* a.x*b.x + a.y*b.y + a.z*b.z, left to right */
  TRILATERATION_API vec3d cross(vec3d a, vec3d b);  /* (ay bz - az by, az bx - ax bz, ax by - ay bx) */

  /*
   * Geometry rate of three anchors seen from tag, in [0, 1]:
   *   u_k = (a_k - tag) / |a_k - tag|,  rate = max(|u1.u2|, |u2.u3|, |u3.u1|).
   * 0: the three directions are mutually perpendicular (ideal); 1: two are
   * parallel or opposite. A tag on an anchor gives NaN.
   */
  TRILATERATION_API double gdoprate(vec3d tag, vec3d a1, vec3d a2, vec3d a3);

  /*
   * Intersects the line p1 + mu (p2 - p1) with the sphere |x - centre| = radius:
   *   a mu^2 + b mu + c = 0,  a = |d|^2,  b = 2 d.(p1 - centre),
   *   c = |centre|^2 + |p1|^2 - 2 centre.p1 - radius^2,  d = p2 - p1,
   *   mu1 = (sqrt(disc) - b) / 2a,  mu2 = (-b - sqrt(disc)) / 2a,  disc = b^2 - 4ac.
   * Returns 0 when the line meets the sphere; -1 when p1 = p2, disc < 0, or
   * the roots are not finite (input not finite, or so large that it
   * overflows), with 0 written to both outputs; -1 also when mu1 or mu2 is
   * null (0 is written through the other).
   */
  TRILATERATION_API int sphereline(vec3d p1, vec3d p2, vec3d centre, double radius, double* mu1, double* mu2);

  /* ---- Solver ------------------------------------------------------------ */

  /*
   * Intersects the spheres (p1, r1), (p2, r2), (p3, r3), giving two mirror
   * candidates, then uses sphere (p4, r4) to choose and refine one position.
   * For three anchors pass p4 = p1, r4 = r1. tol (> 0) is the distance
   * tolerance; a distance equal to tol counts as too close.
   *
   * Results:
   *   -4  invalid input: an anchor coordinate or range that is not finite, a
   *       tol that is not a positive finite number, a coordinate or range
   *       beyond 1e75 or a room (largest anchor separation or range) below
   *       1e-75, where the squares of squared lengths over- or underflow, or
   *       a position that overflows; nothing written
   *   -1  two of p1, p2, p3 within tol of each other; nothing written
   *   -2  p1, p2, p3 collinear and neither axis point at r1 from p1 fits; nothing written
   *   -3  the first three spheres miss each other; nothing written
   *    3  three spheres only (collinear point found, or p4 within tol of p1, p2
   *       or p3): cand1, cand2 written, best untouched
   *    4  fourth sphere used: cand1 (the candidate nearer p4), cand2 (the
   *       other) and best written
   * A null cand1, cand2 or best is skipped: that output is not written.
   */
  TRILATERATION_API int trilateration(vec3d* cand1, vec3d* cand2, vec3d* best, vec3d p1, double r1, vec3d p2, double r2,
                                      vec3d p3, double r3, vec3d p4, double r4, double tol);

  /*
   * Robust solve over four anchor orders (A,B,C,D), (B,C,D,A), (C,D,A,B),
   * (D,A,B,C). Each pass calls trilateration with tol 0.001, inflating all four
   * ranges by 0.1 after a -2 or -3 result, up to 10 times. A three-sphere result
   * ends the search at once; among four-sphere results the one with the lowest
   * gdoprate(best, p1, p2, p3) is kept (ties go to the later pass). A failed
   * pass does not rotate the anchors.
   *
   * Outputs (a null one makes the call fail with -1, nothing written): cand1, cand2, best (four-sphere
   * results only), retries (inflations the kept pass needed), fit_error
   *   sqrt(sum_k (|best - p_k| - r_k)^2)  over the kept pass's uninflated ranges,
   * gdop (1.0 on entry, then the kept rate), pass_no (1..4, the last pass that
   * ended with a four-sphere result).
   * Result: 3 or 4 (the type of the last successful pass), -1 when every pass
   * failed, including passes refused for input that is not finite (then only
   * gdop has been written), or when no four-sphere pass could be kept because
   * its rate is not a number (a position on one of its anchors; gdop 1.0, no
   * other output written).
   */
  TRILATERATION_API int robust_3dlocate(vec3d* cand1, vec3d* cand2, vec3d* best, int* retries, double* fit_error,
                                        double* gdop, vec3d p1, double r1, vec3d p2, double r2, vec3d p3, double r3,
                                        vec3d p4, double r4, int* pass_no);

  /* ---- Entry point ------------------------------------------------------- */

  /* qsort comparison of two anc_range entries: a.dist - b.dist (ascending range). */
  TRILATERATION_API int cmp(const void* a, const void* b);

  /*
   * Position of a tag from up to eight anchors.
   *   best     receives the position in metres (untouched on failure)
   *   anchors  8 anchor positions in metres; anchors[k] is read only when ranges[k] > 0
   *   ranges   8 ranges in millimetres; a value <= 0 means anchor k was not heard
   * With 3 valid anchors the fourth is a copy of the first; with 4 all are used;
   * with 5 or more the four nearest are used (then the second to fifth nearest
   * when that fails), and the ranking is printed. The tag is taken to be below
   * the anchors when only three spheres decide.
   * Result: 3 or 4 on success, -1 on failure (fewer than three valid ranges, no
   * solution, no solution whose geometry rate is a number, e.g. from a NaN
   * anchor position, or a null argument).
   */
  TRILATERATION_API int GetLocation(vec3d* best, const vec3d* anchors, const int* ranges);

  /*
   * Rewritten by every GetLocation call: cleared, then the valid anchors in
   * ascending index; with five or more valid anchors entry 0 is the cleared
   * entry and entries 1..n the valid ones, nearest first.
   */
  TRILATERATION_API extern anc_range valid_anc_num[9];

#ifdef __cplusplus
}
#endif

#endif /* TRILATERATION_TRILATERATION_H */
