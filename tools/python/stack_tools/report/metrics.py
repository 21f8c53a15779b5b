"""The figures of one recorded run, all from the simulator's true state
(never from the controller's own estimate), and the verdict that keeps apart
"the controller ended at its goal" and "the car drove the track"."""
import math

import numpy as np

from stack_tools import track_geometry as geometry
from stack_tools.log_line import LogLines, TickRecords

# A car further than this from the track has left it; only progress made
# within it counts as driving the track.
LEFT_TRACK_DISTANCE_M = 0.5
# The share of the track, driven within LEFT_TRACK_DISTANCE_M, from which on
# the car drove the track. The controllers' goal tests end within 1.2 m of
# the end, 96 % of test_c.txt.
DROVE_TRACK_SHARE = 0.9


def percentile(values, q):
    return float(np.percentile(values, q)) if len(values) else None


def verdict(goal_reached, share):
    """One line on the goal and the track, plain where they disagree."""
    drove = share >= DROVE_TRACK_SHARE
    pct = 100 * share
    if goal_reached == "yes":
        if drove:
            return "goal reached, %.0f %% of the track driven" % pct
        return "goal declared, but only %.0f %% of the track driven" % pct
    if goal_reached == "no":
        if drove:
            return "goal NOT declared, though %.0f %% of the track driven" % pct
        return "goal NOT reached, %.0f %% of the track driven" % pct
    if goal_reached == "timed":
        return "timed run (this setup has no goal), %.0f %% of the track driven" % pct
    return "goal unknown, %.0f %% of the track driven" % pct


def _command_figures(rec):
    figures = {"non_finite_commands": int(sum(np.count_nonzero(~np.isfinite(values))
                                              for _, values in rec.commands.values()))}
    steer = rec.commands.get("steer")
    if steer is not None and len(steer[1]):
        finite = steer[1][np.isfinite(steer[1])]
        figures["max_abs_steer_rad"] = float(np.max(np.abs(finite))) if len(finite) else None
        figures["steer_commands"] = int(len(steer[1]))
    else:
        figures["max_abs_steer_rad"] = None
        figures["steer_commands"] = 0
    return figures


def _log_line_figures(rec):
    """The controller's own figures, from its typed records by field name
    where the bag has them, else from its log lines."""
    lines = TickRecords(msg for _, msg in rec.tick_records)
    source = "/vehicle_record"
    if not len(lines):
        lines = LogLines(line for _, line in rec.log_lines)
        source = "/vehicle_state"
    if not len(lines):
        return {}
    return {
        "controller_figures_from": source,
        "steer_reject_count": int(lines.last("steer_reject_count")),
        "controller_time_median_ms": 1000.0 * percentile(lines.column("t_ctrl"), 50),
        "controller_time_p99_ms": 1000.0 * percentile(lines.column("t_ctrl"), 99),
        "tick_time_median_ms": 1000.0 * percentile(lines.column("t_tick"), 50),
        "tick_time_p99_ms": 1000.0 * percentile(lines.column("t_tick"), 99),
    }


def compute_metrics(rec, track_points, setup, goal_reached="unknown"):
    # The simulator MPC node drives a closed track as a loop (see loop_spline).
    poly = geometry.TrackPolyline(geometry.dense_spline(track_points, loop=setup == "sim"))
    dist, arc = poly.distances(rec.x, rec.y)
    closed = geometry.is_closed(track_points)
    share = geometry.covered_share(arc, poly.length, closed, on_track=dist <= LEFT_TRACK_DISTANCE_M)
    left = np.nonzero(dist > LEFT_TRACK_DISTANCE_M)[0]
    metrics = {
        "setup": setup,
        "duration_s": float(rec.t[-1]) if len(rec.t) else 0.0,
        "samples": int(len(rec.t)),
        "track_length_m": poly.length,
        "track_closed": closed,
        "goal_reached": goal_reached,
        "rms_distance_m": float(math.sqrt(np.mean(dist ** 2))),
        "max_distance_m": float(np.max(dist)),
        "max_distance_at_s": float(rec.t[int(np.argmax(dist))]),
        "share_of_track_driven": share,
        "on_track_distance_m": LEFT_TRACK_DISTANCE_M,
        "drove_track": bool(share >= DROVE_TRACK_SHARE),
        "verdict": verdict(goal_reached, share),
        "left_track_at_s": float(rec.t[left[0]]) if len(left) else None,
    }
    metrics.update(_command_figures(rec))
    metrics.update(_log_line_figures(rec))
    return metrics, poly, dist
