"""Tracking report of one recorded run: figures (JSON), a picture (PNG) and a
short text summary, all computed from the simulator's true state in the bag.

Figures: whether the controller ended at its goal and, apart from it, the
share of the track the car drove within 0.5 m of it; RMS and largest
distance from the track (and when the car first left it); largest steering
command, commands that were not finite, jump-guard rejections and controller
time per tick where the controller's typed record (by field name) or its
log line carries them.
"""
import json
import os

from stack_tools import track_geometry as geometry
from stack_tools.report.metrics import compute_metrics
from stack_tools.report.picture import plot
from stack_tools.report.racing import add_racing
from stack_tools.report.recording import read_bag
from stack_tools.report.summary import summary_text


def make_report(bag, setup, track, scale, out_dir, goal_reached="unknown", label=None):
    label = label or setup
    rec = read_bag(bag, setup)
    points = geometry.read_track(track, scale)
    metrics, poly, dist = compute_metrics(rec, points, setup, goal_reached)
    metrics["bag"] = os.path.abspath(bag)
    metrics["track_file"] = os.path.abspath(track)
    os.makedirs(out_dir, exist_ok=True)
    png = os.path.join(out_dir, "%s.png" % label)
    plot(rec, points, poly, dist, metrics, png, label)
    metrics["picture"] = png
    racing_lines = add_racing(rec, metrics, out_dir, label, points)
    with open(os.path.join(out_dir, "%s_metrics.json" % label), "w") as handle:
        json.dump(metrics, handle, indent=2, sort_keys=True)
    text = "\n".join([summary_text(metrics, label)] + racing_lines)
    with open(os.path.join(out_dir, "%s_summary.txt" % label), "w") as handle:
        handle.write(text + "\n")
    return metrics, text
