#!/usr/bin/python3
"""Generate the tracking profile's closed-loop test tracks (points 0.1 m apart, under 200 points
so the planner keeps every one):

  lap_1m_bends.txt  a counter-clockwise stadium lap, 3 m straights joined by
                    half circles of 1 m radius, ending 0.5 m short of its start;
  s_curve_1m2.txt   a straight, a left arc and a right arc of 1.2 m radius
                    (90 degrees each), a straight;
  hairpin_0m8.txt   a straight, a 180-degree turn of 0.8 m radius, a straight
                    back (the car's tightest turn at full steering is 0.46 m).
"""

import math
import os

STEP = 0.1


def walk(pieces):
    """pieces: ('line', length) or ('arc', radius, signed angle). Starts at
    (0, 0) heading along +x; returns points every STEP metres."""
    x, y, h = 0.0, 0.0, 0.0
    pts = [(x, y)]
    for piece in pieces:
        if piece[0] == 'line':
            n = max(1, round(piece[1] / STEP))
            for _ in range(n):
                x += piece[1] / n * math.cos(h)
                y += piece[1] / n * math.sin(h)
                pts.append((x, y))
        else:
            radius, angle = piece[1], piece[2]
            n = max(1, round(radius * abs(angle) / STEP))
            cx = x - radius * math.sin(h) * math.copysign(1, angle)
            cy = y + radius * math.cos(h) * math.copysign(1, angle)
            for i in range(1, n + 1):
                hh = h + angle * i / n
                x = cx + radius * math.sin(hh) * math.copysign(1, angle)
                y = cy - radius * math.cos(hh) * math.copysign(1, angle)
                pts.append((x, y))
            h += angle
    return pts


TRACKS = {
    'lap_1m_bends.txt': [('line', 3.0), ('arc', 1.0, math.pi), ('line', 3.0), ('arc', 1.0, math.pi)],
    's_curve_1m2.txt': [('line', 2.0), ('arc', 1.2, math.pi / 2), ('arc', 1.2, -math.pi / 2), ('line', 2.0)],
    'hairpin_0m8.txt': [('line', 3.0), ('arc', 0.8, math.pi), ('line', 3.0)],
}

if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    for name, pieces in TRACKS.items():
        pts = walk(pieces)
        if name.startswith('lap'):
            pts = pts[:-5]  # 0.5 m short of the start: the end is a distinct goal
        with open(os.path.join(here, name), 'w') as f:
            for x, y in pts:
                f.write('%.6f %.6f\n' % (x, y))
        print(name, len(pts), 'points')
