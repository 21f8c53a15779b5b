"""Geometry of a recorded track for the demo report: the track as a dense
polyline through a natural cubic spline over its points (knot i at t = i, as
the planners build it), the distance of a position from it and how far along
the track the nearest point lies.

Only numpy; no ROS. Used by report.py and by the live progress line of
run_demo.py.
"""
import math

import numpy as np


def read_track(path, scale=1.0):
    """Read a track file as an (N, 2) array of scaled points.

    Accepts both formats the planners read: "x y" (any white space) and
    "x,y". Reading stops at the first piece that is not a number, as the
    planners do; an x without its y is dropped.
    """
    with open(path, "r") as handle:
        text = handle.read()
    numbers = []
    for token in text.replace(",", " ").split():
        try:
            value = float(token)
        except ValueError:
            break
        if not math.isfinite(value):
            break
        numbers.append(value)
    if len(numbers) % 2:
        numbers.pop()
    points = np.array(numbers, dtype=float).reshape(-1, 2) * scale
    if len(points) < 2:
        raise ValueError("track file %s holds fewer than two points" % path)
    return points


def natural_spline_second_derivatives(values):
    """Second derivatives at the knots t = 0..n-1 of the natural cubic spline
    through values (zero at both ends), by the tridiagonal (Thomas) solve."""
    n = len(values)
    m = np.zeros(n)
    if n < 3:
        return m
    rhs = 6.0 * (values[2:] - 2.0 * values[1:-1] + values[:-2])
    diag = np.full(n - 2, 4.0)
    rhs = rhs.astype(float).copy()
    for i in range(1, n - 2):
        w = 1.0 / diag[i - 1]
        diag[i] -= w
        rhs[i] -= w * rhs[i - 1]
    inner = np.zeros(n - 2)
    inner[-1] = rhs[-1] / diag[-1]
    for i in range(n - 4, -1, -1):
        inner[i] = (rhs[i] - inner[i + 1]) / diag[i]
    m[1:-1] = inner
    return m


def dense_spline(points, samples_per_piece=20):
    """The spline x(t), y(t) through the points sampled samples_per_piece
    times per piece: an (M, 2) polyline from the first to the last point."""
    n = len(points)
    out = []
    mx = natural_spline_second_derivatives(points[:, 0])
    my = natural_spline_second_derivatives(points[:, 1])
    for i in range(n - 1):
        for k in range(samples_per_piece):
            u = k / float(samples_per_piece)
            out.append([_piece_value(points[i, 0], points[i + 1, 0], mx[i], mx[i + 1], u),
                        _piece_value(points[i, 1], points[i + 1, 1], my[i], my[i + 1], u)])
    out.append(points[-1])
    return np.array(out, dtype=float)


def _piece_value(y0, y1, m0, m1, u):
    """Value of one piece of a cubic spline with unit knot spacing at local u."""
    return (1 - u) * y0 + u * y1 + ((1 - u) ** 3 - (1 - u)) * m0 / 6.0 + (u ** 3 - u) * m1 / 6.0


class TrackPolyline:
    """A dense polyline with its cumulative arc length, for distance queries."""

    def __init__(self, polyline):
        self.points = np.asarray(polyline, dtype=float)
        seg = np.diff(self.points, axis=0)
        self.seg = seg
        self.seg_len2 = np.maximum((seg ** 2).sum(axis=1), 1e-18)
        self.cum = np.concatenate([[0.0], np.cumsum(np.sqrt((seg ** 2).sum(axis=1)))])
        self.length = float(self.cum[-1])

    def nearest(self, x, y):
        """(distance, arc length of the nearest point) of one position."""
        p = np.array([x, y], dtype=float)
        rel = p - self.points[:-1]
        u = np.clip((rel * self.seg).sum(axis=1) / self.seg_len2, 0.0, 1.0)
        foot = self.points[:-1] + self.seg * u[:, None]
        d2 = ((foot - p) ** 2).sum(axis=1)
        i = int(np.argmin(d2))
        return math.sqrt(float(d2[i])), float(self.cum[i] + u[i] * math.sqrt(self.seg_len2[i]))

    def distances(self, xs, ys):
        """Distances and arc positions of many positions (arrays)."""
        dist = np.empty(len(xs))
        arc = np.empty(len(xs))
        for k, (x, y) in enumerate(zip(xs, ys)):
            dist[k], arc[k] = self.nearest(x, y)
        return dist, arc


def covered_share(arc_positions, length, closed=False, max_step=1.0, on_track=None):
    """Share of the track driven, from the nearest-point arc positions in time
    order: the forward progress summed over steps no longer than max_step
    (a jump to another part of the track, say a car that cuts across to the
    end, adds nothing; going backwards takes progress away). With on_track
    (one bool per position) only steps between two positions on the track
    count, so a car far off the track makes no progress along it. On a
    closed track a step across the start wraps around."""
    progress = 0.0
    best = 0.0
    for k, (prev, cur) in enumerate(zip(arc_positions[:-1], arc_positions[1:])):
        if on_track is not None and not (on_track[k] and on_track[k + 1]):
            continue
        step = cur - prev
        if closed and length > 0:
            step = (step + length / 2.0) % length - length / 2.0
        if abs(step) <= max_step:
            progress += step
            best = max(best, progress)
    return best / length if length > 0 else 0.0


def is_closed(points, tolerance=1e-6):
    """A track whose last point repeats its first."""
    return bool(np.hypot(*(points[-1] - points[0])) < tolerance)
