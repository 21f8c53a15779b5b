#!/usr/bin/python3
"""Writes the seed inputs of the GetLocation fuzz target (see its header for the layout)."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "trilateration_get_location")
ROOM = [(0, 0, 3), (10, 0, 3), (10, 10, 3), (0, 10, 3), (5, 0, 2.7), (10, 5, 2.7), (5, 10, 2.7), (0, 5, 2.7)]


def raw(anchors, ranges):
    anchors = list(anchors) + [(0.0, 0.0, 0.0)] * (8 - len(anchors))
    body = b"".join(struct.pack("<3d", *a) for a in anchors)
    return b"\x00" + body + struct.pack("<8i", *ranges)


def room_sized(anchors, ranges):
    body = b"".join(struct.pack("<3h", *(round(c * 100) for c in a)) for a in anchors)
    return b"\x01" + body + struct.pack("<8h", *ranges)


def ranges_to(tag, heard):
    return [round(1000 * math.dist(a, tag)) if k in heard else 0 for k, a in enumerate(ROOM)]


seeds = {
    "three_anchors": raw([(0, 0, 3), (10, 0, 3), (0, 10, 3)], [5831, 8602, 7348, 0, 0, 0, 0, 0]),
    "two_anchors": raw(ROOM, [0, 0, 5000, 0, 0, 0, 7000, 0]),
    "four_anchors": room_sized(ROOM, ranges_to((6.2, 7.1, 1.2), {0, 1, 2, 3})),
    "eight_anchors": room_sized(ROOM, ranges_to((3.3, 8.4, 0.7), set(range(8)))),
    "second_calculation": room_sized(ROOM[:5] + [ROOM[6]] + ROOM[6:], [0, 8252, 5108, 7077, 0, 4593, 3479, 6716]),
    "coincident": raw([(1, 2, 3)] * 8, [1000, 2000, 3000, 4000, 5000, 0, 0, 0]),
    "nan_anchor": raw(ROOM[:3] + [(float("nan"), 0, 3)] + ROOM[4:], [9596, 8252, 5108, 7077, 0, 0, 0, 0]),
    "huge_anchors": raw([(1e300 * a[0], 1e300 * a[1], 1e300) for a in ROOM], [1] * 8),
    "wall_of_three": room_sized(ROOM, ranges_to((7.0, 6.9, 1.0), {0, 3, 7})),
}
os.makedirs(OUT, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
