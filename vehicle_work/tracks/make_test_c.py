#!/usr/bin/python3
"""Generate test_c.txt, the lab track the on-vehicle node loads by default.

The track is an open counter-clockwise lap of a rounded rectangle: straight
sides joined by circular arcs of radius BEND_RADIUS. It starts at the node's
built-in initial pose, (6.0, 3.5) heading 1.6346073395508895 rad, on the
middle of a long side, and stops GAP metres short of its start, so that the
end is a distinct goal.

The file holds COUNT points, so the planner's curvature-weighted point
selection (tracks of more than 200 points) thins it to about 200. The points
the selection keeps are spaced evenly along the curve and the dropped ones sit
between them: the spline runs through the kept points with one knot per
point, and a jump in their spacing on a bend would bend the spline much
tighter than the track (a single dropped point on a 3.5 m arc gives a radius
of about 1.7 m). Which points are kept depends on where they lie, so the
placement is repeated until the kept set no longer changes.

Run with --check to print the numbers that matter (length, extent, smallest
radius of the points, of the spline through the kept points and of the
planner's curvature table) without writing the file. The figures are printed
in both modes; they are computed from the coordinates as written (6 decimals).
"""

import math
import os
import sys

START_X, START_Y = 6.0, 3.5
START_YAW = 1.6346073395508895
BEND_RADIUS = 3.7     # smallest bend; the self-driving test needs >= 3 m
LONG_SIDE = 11.0      # extent along the start heading, m
SHORT_SIDE = 7.5      # extent across it, m
BEHIND_START = 2.5    # straight before the start on the first long side, m
GAP = 1.6             # distance the lap stops short of its start, m
COUNT = 300           # points in the file


def segments():
    """The lap in a local frame: start at the origin heading +x (yaw 0).

    Each segment is (length, curvature); positive curvature turns left.
    """
    long_straight = LONG_SIDE - 2.0 * BEND_RADIUS
    short_straight = SHORT_SIDE - 2.0 * BEND_RADIUS
    quarter = 0.5 * math.pi * BEND_RADIUS
    k = 1.0 / BEND_RADIUS
    ahead = long_straight - BEHIND_START
    return [
        (ahead, 0.0), (quarter, k),
        (short_straight, 0.0), (quarter, k),
        (long_straight, 0.0), (quarter, k),
        (short_straight, 0.0), (quarter, k),
        (BEHIND_START - GAP, 0.0),
    ]


def point_at(segs, s):
    """Position at arc length s along the segments (local frame)."""
    x = y = yaw = 0.0
    for length, k in segs:
        ds = min(s, length)
        if k == 0.0:
            x += ds * math.cos(yaw)
            y += ds * math.sin(yaw)
        else:
            x += (math.sin(yaw + k * ds) - math.sin(yaw)) / k
            y += (math.cos(yaw) - math.cos(yaw + k * ds)) / k
        yaw += k * ds
        s -= ds
        if s <= 0.0:
            break
    return x, y


def spread(count, kept, total):
    """Arc lengths of `count` points such that the points in `kept` (sorted
    indices, first and last included) lie evenly along the lap; the others
    sit evenly between their kept neighbours."""
    s = [0.0] * count
    step = total / (len(kept) - 1)
    for j in range(len(kept) - 1):
        a, b = kept[j], kept[j + 1]
        for i in range(a, b + 1):
            s[i] = (j + (i - a) / (b - a)) * step
    return s


def place(pts):
    """Rotate the local frame onto the start heading and move it to the start,
    rounded as the file holds the numbers."""
    c, s = math.cos(START_YAW), math.sin(START_YAW)
    return [(round(START_X + c * x - s * y, 6), round(START_Y + s * x + c * y, 6))
            for x, y in pts]


def circumradius(a, b, c):
    ab = math.dist(a, b)
    bc = math.dist(b, c)
    ca = math.dist(c, a)
    cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    if abs(cross) < 1e-12:
        return math.inf
    return ab * bc * ca / (2.0 * abs(cross))


def natural_spline_second_derivatives(values):
    """Second derivatives at unit-spaced knots of the natural cubic spline."""
    n = len(values)
    m = [0.0] * n
    if n < 3:
        return m
    # Tridiagonal system 1*m[i-1] + 4*m[i] + 1*m[i+1] = 6*(v[i+1]-2v[i]+v[i-1]).
    diag = [4.0] * (n - 2)
    rhs = [6.0 * (values[i + 1] - 2.0 * values[i] + values[i - 1]) for i in range(1, n - 1)]
    for i in range(1, n - 2):
        w = 1.0 / diag[i - 1]
        diag[i] -= w
        rhs[i] -= w * rhs[i - 1]
    sol = [0.0] * (n - 2)
    sol[-1] = rhs[-1] / diag[-1]
    for i in range(n - 4, -1, -1):
        sol[i] = (rhs[i] - sol[i + 1]) / diag[i]
    m[1:n - 1] = sol
    return m


def spline_min_radius(pts, substeps=20):
    """Smallest radius of curvature of the natural splines x(t), y(t)."""
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    mx = natural_spline_second_derivatives(xs)
    my = natural_spline_second_derivatives(ys)
    best = math.inf
    for i in range(len(pts) - 1):
        for j in range(substeps + 1):
            u = j / substeps
            # Derivatives of the cubic on [i, i+1] in the local parameter u.
            def d1(v, m):
                return (v[i + 1] - v[i]) + (1.0 - 3.0 * (1.0 - u) ** 2) * m[i] / 6.0 \
                    + (3.0 * u * u - 1.0) * m[i + 1] / 6.0

            def d2(m):
                return (1.0 - u) * m[i] + u * m[i + 1]
            dx, dy = d1(xs, mx), d1(ys, my)
            ddx, ddy = d2(mx), d2(my)
            speed = math.hypot(dx, dy)
            curv = abs(dx * ddy - dy * ddx) / speed ** 3
            if curv > 0.0:
                best = min(best, 1.0 / curv)
    return best


def spline_value(v, m, t):
    """Natural cubic spline with unit knots: value at t."""
    i = min(int(t), len(v) - 2)
    u = t - i
    return ((1.0 - u) * v[i] + u * v[i + 1]
            + ((1.0 - u) ** 3 - (1.0 - u)) * m[i] / 6.0 + (u ** 3 - u) * m[i + 1] / 6.0)


def table_max_curvature(pts):
    """Largest entry (absolute) of the planner's curvature table: the
    three-point estimate on spline samples 0.01 apart in the parameter."""
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    mx = natural_spline_second_derivatives(xs)
    my = natural_spline_second_derivatives(ys)
    best = 0.0
    s = 0.01
    while s < len(pts) - 1:
        a, b, c = ((spline_value(xs, mx, u), spline_value(ys, my, u))
                   for u in (s - 0.01, s, s + 0.01))
        best = max(best, abs(three_point_curvature(a, b, c)))
        s += 0.01
    return best


def three_point_curvature(a, b, c):
    """The planner's signed curvature estimate at b, the track taken as y(x)."""
    if abs(c[0] - b[0]) < 1e-5 or abs(b[0] - a[0]) < 1e-5 or abs(c[0] - a[0]) < 1e-5:
        return 0.0
    m = (c[1] - b[1]) / (c[0] - b[0])
    m_prev = (b[1] - a[1]) / (b[0] - a[0])
    y2 = 2.0 * (m - m_prev) / (c[0] - a[0])
    k = abs(y2) / (1.0 + m * m) ** 1.5
    turn = math.atan2(c[1] - b[1], c[0] - b[0]) - math.atan2(b[1] - a[1], b[0] - a[0])
    if turn > math.pi:
        turn -= 2.0 * math.pi
    if turn < -math.pi:
        turn += 2.0 * math.pi
    return -k if turn < 0.0 else k


def kept_indices(pts, target=200, window=50):
    """Indices of the file points the planner keeps (the last always)."""
    n = len(pts)
    if n <= target:
        return list(range(n))
    c = [0.0] + [three_point_curvature(pts[i - 1], pts[i], pts[i + 1])
                 for i in range(1, n - 1)] + [0.0]
    w = [abs(v) + 0.5 for v in c]
    total = sum(w)
    keep = []
    for start in range(0, n, window):
        idx = list(range(start, min(start + window, n)))
        k = len(idx)
        quota = math.ceil(target * sum(w[i] for i in idx) / total)
        if quota >= k:
            keep += idx
            continue
        q, r = divmod(k, quota)
        offset = 0
        for g in range(quota):
            keep.append(idx[offset])
            offset += q + (1 if g >= quota - r else 0)
    if keep[-1] != n - 1:
        keep.append(n - 1)
    return keep


def selected_points(pts):
    """The planner's way-points: the kept points and the last point once more."""
    return [pts[i] for i in kept_indices(pts)] + [pts[-1]]


def report(pts):
    length = sum(math.dist(pts[i], pts[i + 1]) for i in range(len(pts) - 1))
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    r_pts = min(circumradius(pts[i - 1], pts[i], pts[i + 1]) for i in range(1, len(pts) - 1))
    kept = selected_points(pts)
    # The planner repeats the last point, so its last piece has no length;
    # the radius is measured up to the piece before.
    r_kept = spline_min_radius(kept[:-1])
    print(f"points: {len(pts)}")
    print(f"length: {length:.3f} m")
    print(f"extent: x {min(xs):.3f} .. {max(xs):.3f}, y {min(ys):.3f} .. {max(ys):.3f}"
          f" ({max(xs) - min(xs):.2f} m x {max(ys) - min(ys):.2f} m)")
    print(f"start: ({pts[0][0]:.6f}, {pts[0][1]:.6f}), end: ({pts[-1][0]:.6f}, {pts[-1][1]:.6f})")
    print(f"end to start: {math.dist(pts[0], pts[-1]):.3f} m")
    print(f"start heading: {math.atan2(pts[1][1] - pts[0][1], pts[1][0] - pts[0][0]):.6f} rad")
    print(f"smallest radius through three points: {r_pts:.3f} m")
    print(f"points the planner keeps: {len(kept)}; smallest spline radius through them"
          f" (last piece left out): {r_kept:.3f} m")
    k_table = table_max_curvature(kept)
    print(f"largest curvature in the planner's table: {k_table:.4f} 1/m"
          f" (radius {1.0 / k_table:.3f} m)")


def lap_points():
    segs = segments()
    total = sum(length for length, _ in segs)
    kept = list(range(COUNT))
    for _ in range(100):
        s = spread(COUNT, kept, total)
        pts = place([point_at(segs, v) for v in s])
        again = kept_indices(pts)
        if again == kept:
            return pts
        kept = again
    sys.exit("the kept points did not settle")


def main():
    pts = lap_points()
    report(pts)
    if "--check" in sys.argv[1:]:
        return
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_c.txt")
    with open(out, "w") as f:
        for x, y in pts:
            f.write(f"{x:.6f} {y:.6f}\n")
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
