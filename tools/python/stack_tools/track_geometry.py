"""Geometry of a recorded track for the demo report: the track as a dense
polyline through a natural cubic spline over its points (knot i at t = i, as
the planners build it), the distance of a position from it and how far along
the track the nearest point lies.

numpy and SciPy (CubicSpline, cKDTree); no ROS. Used by the report, the live
progress line of the demo and the fault-test probe.
"""
import math
import os
import stat

import numpy as np
from scipy.interpolate import CubicSpline
from scipy.spatial import cKDTree


_NOT_A_FILE = ((stat.S_ISFIFO, "a FIFO"), (stat.S_ISCHR, "a character device"), (stat.S_ISBLK, "a block device"),
               (stat.S_ISSOCK, "a socket"))


def _open_track_file(path):
    """A descriptor of the regular file at path; ValueError for a FIFO, a
    device or a socket ("... is a FIFO, not a track file")."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
    mode = os.fstat(fd).st_mode
    for test, kind in _NOT_A_FILE:
        if test(mode):
            os.close(fd)
            raise ValueError("%s is %s, not a track file" % (path, kind))
    os.set_blocking(fd, True)
    return fd


def read_track(path, scale=1.0):
    """Read a track file as an (N, 2) array of scaled points.

    Accepts both formats the planners read: "x y" (any white space) and
    "x,y". Reading stops at the first piece that is not a number, as the
    planners do; an x without its y is dropped. Only a regular file is read:
    it is opened without blocking (a FIFO would hold open() until a writer
    came) and refused as the planners refuse it when it is none.
    """
    with os.fdopen(_open_track_file(path), "r") as handle:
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
    with np.errstate(over="ignore", invalid="ignore"):  # refused below
        points = np.array(numbers, dtype=float).reshape(-1, 2) * scale
    if len(points) < 2:
        raise ValueError("track file %s holds fewer than two points" % path)
    if not np.all(np.isfinite(points)):
        raise ValueError("track file %s scaled by %g holds points that are not finite" % (path, scale))
    return points


def track_spline(points, loop=False):
    """The natural cubic spline x(t), y(t) through the points, knot i at t = i;
    with loop (a closed track, driven by the simulator MPC node) the spline
    that node's planner closes the loop with (loop_spline)."""
    t = np.arange(len(points), dtype=float)
    if loop and is_closed(points) and len(points) >= 4:
        return loop_spline(points)
    return CubicSpline(t, points, axis=0, bc_type="natural")


def _clamped(t, points, slope_start, slope_end):
    return CubicSpline(t, points, axis=0, bc_type=((1, slope_start), (1, slope_end)))


def _equal_curvature_heading(gap, mean, samples=64):
    """The root of gap(h) nearest to mean within a half turn of it (sampled,
    then bisected); mean when there is none."""
    best, best_offset = mean, math.inf
    step = math.pi / samples
    for k in range(-samples // 2, samples // 2):
        a = mean + k * step
        b = a + step
        ga, gb = gap(a), gap(b)
        if not ga * gb <= 0.0:
            continue
        for _ in range(60):
            m = (a + b) / 2.0
            gm = gap(m)
            if ga * gm <= 0.0:
                b = m
            else:
                a, ga = m, gm
        root = (a + b) / 2.0
        if abs(root - mean) < best_offset:
            best, best_offset = root, abs(root - mean)
    return best


def loop_spline(points):
    """The spline through a closed track as the simulator MPC node's planner
    builds it: knot i at t = i, clamped at both ends with the natural
    spline's end speeds and one heading h, chosen so that the curvature is
    the same on both sides of the join (no corner where the loop closes)."""
    t = np.arange(len(points), dtype=float)
    natural = CubicSpline(t, points, axis=0, bc_type="natural")
    d0, d1 = natural(t[0], 1), natural(t[-1], 1)
    s0, s1 = float(np.hypot(*d0)), float(np.hypot(*d1))
    # End second derivatives are affine in the two end slopes (per axis).
    base = _clamped(t, points, np.zeros(2), np.zeros(2))
    per_start = _clamped(t, points, np.ones(2), np.zeros(2))
    per_end = _clamped(t, points, np.zeros(2), np.ones(2))
    ends = [t[0], t[-1]]
    m0 = np.array([base(u, 2) for u in ends])
    m_start = np.array([per_start(u, 2) for u in ends]) - m0
    m_end = np.array([per_end(u, 2) for u in ends]) - m0

    def gap(h):
        u = np.array([math.cos(h), math.sin(h)])
        m = m0 + m_start * (u * s0) + m_end * (u * s1)  # rows: start, end; columns: x, y
        k_start = (u[0] * m[0, 1] - u[1] * m[0, 0]) / (s0 * s0)
        k_end = (u[0] * m[1, 1] - u[1] * m[1, 0]) / (s1 * s1)
        return k_end - k_start

    mean = math.atan2(d0[1] / s0 + d1[1] / s1, d0[0] / s0 + d1[0] / s1)
    h = _equal_curvature_heading(gap, mean)
    u = np.array([math.cos(h), math.sin(h)])
    return _clamped(t, points, u * s0, u * s1)


def dense_spline(points, samples_per_piece=20, loop=False):
    """The spline sampled samples_per_piece times per piece: an (M, 2)
    polyline from the first to the last point (loop: see track_spline)."""
    t = np.arange((len(points) - 1) * samples_per_piece + 1, dtype=float) / samples_per_piece
    with np.errstate(over="ignore", invalid="ignore"):  # refused below
        dense = track_spline(points, loop)(t)
    if not np.all(np.isfinite(dense)):
        raise ValueError("the spline through the track's points is not finite (points too large?)")
    return dense


def start_pose(points):
    """(x, y, yaw) at the track's first point, heading along the spline."""
    dx, dy = track_spline(points)(0.0, 1)
    if dx == 0.0 and dy == 0.0:
        dx, dy = points[1] - points[0]
    return float(points[0, 0]), float(points[0, 1]), math.atan2(dy, dx)


class TrackPolyline:
    """A dense polyline with its cumulative arc length, for distance queries.

    The nearest point is exact: a k-d tree over the vertices finds the
    nearest vertex (distance d0); the nearest segment cannot be farther
    than d0, so one of its ends lies within d0 + half the longest segment,
    and only the segments at the vertices within that radius are measured.
    """

    def __init__(self, polyline):
        self.points = np.asarray(polyline, dtype=float)
        seg = np.diff(self.points, axis=0)
        self.seg = seg
        self.seg_len2 = np.maximum((seg ** 2).sum(axis=1), 1e-18)
        lengths = np.sqrt((seg ** 2).sum(axis=1))
        self.cum = np.concatenate([[0.0], np.cumsum(lengths)])
        self.length = float(self.cum[-1])
        self.half_longest = 0.5 * float(lengths.max()) if len(lengths) else 0.0
        self.tree = cKDTree(self.points)

    def _candidate_segments(self, p):
        d0, _ = self.tree.query(p)
        near = np.asarray(self.tree.query_ball_point(p, d0 * (1 + 1e-12) + self.half_longest + 1e-12), dtype=int)
        segs = np.unique(np.concatenate([near - 1, near]))
        return segs[(segs >= 0) & (segs < len(self.seg))]

    def nearest(self, x, y):
        """(distance, arc length of the nearest point) of one position."""
        p = np.array([x, y], dtype=float)
        if not np.all(np.isfinite(p)):
            return float("nan"), float("nan")
        segs = self._candidate_segments(p)
        start = self.points[segs]
        u = np.clip(((p - start) * self.seg[segs]).sum(axis=1) / self.seg_len2[segs], 0.0, 1.0)
        foot = start + self.seg[segs] * u[:, None]
        d2 = ((foot - p) ** 2).sum(axis=1)
        k = int(np.argmin(d2))
        i = int(segs[k])
        return math.sqrt(float(d2[k])), float(self.cum[i] + u[k] * math.sqrt(self.seg_len2[i]))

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
