#!/usr/bin/python3
"""Generate the track files of this folder ("x y" per line, metres, the
on-vehicle planner's format). Points lie about STEP metres apart; the tracks
of pieces stay under 200 points, so the on-vehicle planner keeps every one.

  lap_1m_bends.txt         a counter-clockwise stadium lap, 3 m straights
                           joined by half circles of 1 m radius, ending 0.5 m
                           short of its start (an open track: a distinct goal);
  lap_1m_bends_closed.txt  the same lap, closed;
  s_curve_1m2.txt          a straight, a left arc and a right arc of 1.2 m
                           radius (90 degrees each), a straight;
  hairpin_0m8.txt          a straight, a 180-degree turn of 0.8 m radius, a
                           straight back;
  hairpin_0m37.txt         the same with a 0.37 m radius: tighter than the
                           car can turn (0.46 m at full steering);
  figure8_1m5.txt          a figure-8 of two 270-degree loops of 1.5 m radius
                           joined by straights that cross at the origin;
  mixed_lap.txt            a closed lap whose bends range from 0.8 m to 5 m
                           radius, with one change of direction;
  racetrack01_scaled.txt   car_model's racetrack01.txt scaled by 0.00125
                           (its bends 0.8-4 m, most near 1.5 m; 223 m),
                           resampled every STEP metres along the periodic
                           cubic spline through its points (so more than 200
                           points: the on-vehicle planner thins it unless
                           the track is resampled before it).

A closed track ends with its first point again. oval.txt and s_curve.txt
(0.15 m apart) are older test tracks of the closed-loop tests, kept as they
are.
"""

import math
import os

STEP = 0.1
RACETRACK_SCALE = 0.00125


def walk(pieces, step=STEP):
    """pieces: ('line', length) or ('arc', radius, signed angle). Starts at
    (0, 0) heading along +x (or at ('start', x, y, heading) when that comes
    first); returns points about `step` metres apart."""
    x, y, h = 0.0, 0.0, 0.0
    if pieces and pieces[0][0] == 'start':
        _, x, y, h = pieces[0]
        pieces = pieces[1:]
    pts = [(x, y)]
    for piece in pieces:
        if piece[0] == 'line':
            n = max(1, round(piece[1] / step))
            for _ in range(n):
                x += piece[1] / n * math.cos(h)
                y += piece[1] / n * math.sin(h)
                pts.append((x, y))
        else:
            radius, angle = piece[1], piece[2]
            n = max(1, round(radius * abs(angle) / step))
            cx = x - radius * math.sin(h) * math.copysign(1, angle)
            cy = y + radius * math.cos(h) * math.copysign(1, angle)
            for i in range(1, n + 1):
                hh = h + angle * i / n
                x = cx + radius * math.sin(hh) * math.copysign(1, angle)
                y = cy - radius * math.cos(hh) * math.copysign(1, angle)
                pts.append((x, y))
            h += angle
    return pts


def end_of(pieces):
    """Where the pieces end, (x, y)."""
    return walk(pieces, step=1e9)[-1]


def closed_by_two_lines(pieces, first, second):
    """The pieces with the lengths of the lines at indices first and second
    (placeholders) chosen so that the track ends where it starts. The end is
    linear in the two lengths: solve for them."""
    def with_lengths(a, b):
        p = list(pieces)
        p[first], p[second] = ('line', a), ('line', b)
        return p
    x0, y0 = end_of(with_lengths(0.0, 0.0))
    xa, ya = end_of(with_lengths(1.0, 0.0))
    xb, yb = end_of(with_lengths(0.0, 1.0))
    ua, ub = (xa - x0, ya - y0), (xb - x0, yb - y0)
    det = ua[0] * ub[1] - ua[1] * ub[0]
    a = (-x0 * ub[1] + y0 * ub[0]) / det
    b = (-ua[0] * y0 + ua[1] * x0) / det
    if a <= 0 or b <= 0:
        raise ValueError('no closing straights of positive length: %g, %g' % (a, b))
    return with_lengths(a, b)


def figure8(radius):
    # The straights leave the crossing at +-45 degrees; each touches its loop
    # after `radius` metres (loop centre radius*sqrt(2) from the crossing).
    q = math.pi / 4
    return [('start', 0.0, 0.0, q), ('line', radius), ('arc', radius, -3 * math.pi / 2), ('line', 2 * radius),
            ('arc', radius, 3 * math.pi / 2), ('line', radius)]


def mixed_lap():
    d = math.radians
    pieces = [('line', None), ('arc', 5.0, d(40)), ('arc', 0.8, d(100)), ('line', None), ('arc', 2.0, d(60)),
              ('arc', 1.2, d(-50)), ('arc', 1.5, d(110)), ('line', 1.0), ('arc', 3.0, d(60)), ('arc', 1.0, d(40))]
    return closed_by_two_lines(pieces, 0, 3)


PIECES = {
    'lap_1m_bends.txt': [('line', 3.0), ('arc', 1.0, math.pi), ('line', 3.0), ('arc', 1.0, math.pi)],
    'lap_1m_bends_closed.txt': [('line', 3.0), ('arc', 1.0, math.pi), ('line', 3.0), ('arc', 1.0, math.pi)],
    's_curve_1m2.txt': [('line', 2.0), ('arc', 1.2, math.pi / 2), ('arc', 1.2, -math.pi / 2), ('line', 2.0)],
    'hairpin_0m8.txt': [('line', 3.0), ('arc', 0.8, math.pi), ('line', 3.0)],
    'hairpin_0m37.txt': [('line', 3.0), ('arc', 0.37, math.pi), ('line', 3.0)],
    'figure8_1m5.txt': figure8(1.5),
    'mixed_lap.txt': mixed_lap(),
}


def track_of_pieces(name):
    pieces = PIECES[name]
    length = sum(p[1] if p[0] == 'line' else abs(p[1] * p[2]) for p in pieces if p[0] != 'start')
    # Fewer than 200 points, however long the track.
    pts = walk(pieces, step=max(STEP, length / 190.0))
    if name == 'lap_1m_bends.txt':
        pts = pts[:-5]  # 0.5 m short of the start: the end is a distinct goal
    else:
        closes = math.hypot(pts[-1][0] - pts[0][0], pts[-1][1] - pts[0][1]) < 1e-6
        if closes:
            pts[-1] = pts[0]  # exactly the first point again
    return pts


def racetrack_scaled(here):
    import numpy as np
    from scipy.interpolate import CubicSpline
    source = os.path.join(here, '..', 'car_model', 'tracks', 'racetrack01.txt')
    p = np.loadtxt(source, delimiter=',') * RACETRACK_SCALE
    d = np.r_[0.0, np.cumsum(np.hypot(*np.diff(p, axis=0).T))]
    spline = CubicSpline(d, p, bc_type='periodic')
    # Arc length of the spline itself, finely, then points evenly along it.
    fine = np.linspace(0.0, d[-1], 200001)
    xy = spline(fine)
    arc = np.r_[0.0, np.cumsum(np.hypot(*np.diff(xy, axis=0).T))]
    n = int(round(arc[-1] / STEP))
    params = np.interp(np.linspace(0.0, arc[-1], n + 1), arc, fine)
    pts = [tuple(q) for q in spline(params)]
    pts[-1] = pts[0]
    return pts


def write(path, pts):
    with open(path, 'w') as f:
        for x, y in pts:
            f.write('%.6f %.6f\n' % (x + 0.0, y + 0.0))


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    tracks = {name: track_of_pieces(name) for name in PIECES}
    tracks['racetrack01_scaled.txt'] = racetrack_scaled(here)
    for name, pts in tracks.items():
        write(os.path.join(here, name), pts)
        length = sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(pts, pts[1:]))
        print('%-24s %5d points, %7.2f m' % (name, len(pts), length))
