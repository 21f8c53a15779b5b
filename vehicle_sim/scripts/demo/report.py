#!/usr/bin/python3
"""Tracking report of one recorded run: figures (JSON), a picture (PNG) and a
short text summary, all computed from the simulator's true state in the bag,
never from the controller's own estimate.

    report.py BAG --setup vehicle|bench|sim --track FILE [--scale S]
              [--out DIR] [--goal-reached yes|no|unknown] [--label TEXT]

Figures: goal reached, time to goal, RMS and largest distance from the track
(and when the car first left it), share of the track driven, largest
steering command, commands that were not finite, jump-guard rejections and
controller time per tick where the controller's log line carries them.
"""
import argparse
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import track_geometry as geometry  # noqa: E402

# A car further than this from the track has left it.
LEFT_TRACK_DISTANCE_M = 0.5

# Steering command (rad) and speed topics of each setup, as the controllers
# or the relay hand them to the car: (topic, kind) with kind telling how the
# message holds the value.
COMMAND_TOPICS = {
    "vehicle": {"steer": ("/vehicle/steering_control", "data"),
                "speed": ("/vehicle/motor_speed_control", "data")},
    "bench": {"steer": ("/steering_angle", "data"),
              "speed": ("/velocity_command", "data")},
    "sim": {"steer": ("/cmd_vel", "angular.z"),
            "accel": ("/cmd_vel", "linear.x")},
}
LOG_LINE_TOPIC = "/vehicle_state"
TRUE_STATE_SUFFIX = "sim/true_state"


def field(msg, path):
    for name in path.split("."):
        msg = getattr(msg, name)
    return float(msg)


def yaw_of(q):
    return math.atan2(2.0 * (q.w * q.z + q.x * q.y), 1.0 - 2.0 * (q.y * q.y + q.z * q.z))


class Recording:
    """The series of one bag that the report needs, times in seconds from the
    first true-state message."""

    def __init__(self):
        self.t = []
        self.x = []
        self.y = []
        self.yaw = []
        self.speed = []
        self.commands = {}
        self.log_lines = []

    def arrays(self):
        for name in ("t", "x", "y", "yaw", "speed"):
            setattr(self, name, np.array(getattr(self, name), dtype=float))
        for key, series in self.commands.items():
            self.commands[key] = (np.array([p[0] for p in series]), np.array([p[1] for p in series]))


def read_bag(path, setup):
    import rosbag  # only needed when a bag is read

    rec = Recording()
    wanted = COMMAND_TOPICS[setup]
    t0 = None
    with rosbag.Bag(path) as bag:
        names = set(bag.get_type_and_topic_info().topics)
        needed = [n for n in names if n.endswith(TRUE_STATE_SUFFIX) or n == LOG_LINE_TOPIC
                  or n in {name for name, _ in wanted.values()}]
        for topic, msg, stamp in bag.read_messages(topics=needed):
            t = stamp.to_sec()
            if topic.endswith(TRUE_STATE_SUFFIX):
                if t0 is None:
                    t0 = t
                rec.t.append(t - t0)
                rec.x.append(msg.pose.pose.position.x)
                rec.y.append(msg.pose.pose.position.y)
                rec.yaw.append(yaw_of(msg.pose.pose.orientation))
                rec.speed.append(math.hypot(msg.twist.twist.linear.x, msg.twist.twist.linear.y))
                continue
            for key, (name, fpath) in wanted.items():
                if topic == name:
                    rec.commands.setdefault(key, []).append((t, field(msg, fpath)))
            if topic == LOG_LINE_TOPIC:
                rec.log_lines.append((t, msg.data))
    if t0 is None:
        raise ValueError("bag %s holds no true-state message (topic ending in %s)" % (path, TRUE_STATE_SUFFIX))
    for key, series in rec.commands.items():
        rec.commands[key] = [(t - t0, v) for t, v in series]
    rec.log_lines = [(t - t0, line) for t, line in rec.log_lines]
    rec.arrays()
    return rec


def log_line_columns(lines):
    """The numbers of the controller's comma-separated log lines, one row per
    line that holds exactly eighteen of them."""
    rows = []
    for _, line in lines:
        parts = line.split(",")
        if len(parts) != 19 or parts[0] != "":
            continue
        try:
            rows.append([float(v) for v in parts[1:]])
        except ValueError:
            continue
    return np.array(rows, dtype=float).reshape(-1, 18)


def percentile(values, q):
    return float(np.percentile(values, q)) if len(values) else None


def compute_metrics(rec, track_points, setup, goal_reached="unknown"):
    poly = geometry.TrackPolyline(geometry.dense_spline(track_points))
    dist, arc = poly.distances(rec.x, rec.y)
    closed = geometry.is_closed(track_points)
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
        "share_of_track_driven": geometry.covered_share(arc, poly.length, closed,
                                                         on_track=dist <= LEFT_TRACK_DISTANCE_M),
    }
    left = np.nonzero(dist > LEFT_TRACK_DISTANCE_M)[0]
    metrics["left_track_at_s"] = float(rec.t[left[0]]) if len(left) else None
    steer = rec.commands.get("steer")
    non_finite = 0
    for key, (_, values) in rec.commands.items():
        non_finite += int(np.count_nonzero(~np.isfinite(values)))
    metrics["non_finite_commands"] = non_finite
    if steer is not None and len(steer[1]):
        finite = steer[1][np.isfinite(steer[1])]
        metrics["max_abs_steer_rad"] = float(np.max(np.abs(finite))) if len(finite) else None
        metrics["steer_commands"] = int(len(steer[1]))
    else:
        metrics["max_abs_steer_rad"] = None
        metrics["steer_commands"] = 0
    rows = log_line_columns(rec.log_lines)
    if len(rows):
        metrics["steer_reject_count"] = int(rows[-1, 12])
        metrics["controller_time_median_ms"] = 1000.0 * percentile(rows[:, 17], 50)
        metrics["controller_time_p99_ms"] = 1000.0 * percentile(rows[:, 17], 99)
        metrics["tick_time_median_ms"] = 1000.0 * percentile(rows[:, 15], 50)
        metrics["tick_time_p99_ms"] = 1000.0 * percentile(rows[:, 15], 99)
    return metrics, poly, dist


def summary_text(metrics, label):
    m = metrics
    lines = ["%s: %s setup, %.1f s recorded" % (label, m["setup"], m["duration_s"])]
    if m["goal_reached"] == "yes":
        lines.append("  goal reached after %.1f s" % m["duration_s"])
    elif m["goal_reached"] == "no":
        lines.append("  goal NOT reached")
    elif m["goal_reached"] == "timed":
        lines.append("  timed run (this setup has no goal)")
    lines.append("  track driven: %.0f %% of %.1f m" % (100 * m["share_of_track_driven"], m["track_length_m"]))
    lines.append("  distance from the track: RMS %.3f m, largest %.3f m (at %.1f s)"
                 % (m["rms_distance_m"], m["max_distance_m"], m["max_distance_at_s"]))
    if m["left_track_at_s"] is not None:
        lines.append("  the car LEFT the track (more than %.1f m off) at %.1f s"
                     % (LEFT_TRACK_DISTANCE_M, m["left_track_at_s"]))
    if m["max_abs_steer_rad"] is not None:
        lines.append("  largest steering command %.3f rad (%.1f deg) over %d commands"
                     % (m["max_abs_steer_rad"], math.degrees(m["max_abs_steer_rad"]), m["steer_commands"]))
    lines.append("  commands that were not finite: %d" % m["non_finite_commands"])
    if "steer_reject_count" in m:
        lines.append("  rejected steering answers (steer_reject_count): %d" % m["steer_reject_count"])
        lines.append("  controller time per tick: median %.2f ms, p99 %.2f ms"
                     % (m["controller_time_median_ms"], m["controller_time_p99_ms"]))
    return "\n".join(lines)


def plot(rec, track_points, poly, dist, metrics, png_path, label):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig = plt.figure(figsize=(12, 8), dpi=100)
    grid = fig.add_gridspec(3, 2, width_ratios=[1.4, 1.0])
    ax = fig.add_subplot(grid[:, 0])
    ax.plot(poly.points[:, 0], poly.points[:, 1], color="0.6", lw=2, label="track")
    sc = ax.scatter(rec.x, rec.y, c=dist, s=4, cmap="plasma", vmin=0.0,
                    vmax=max(0.1, float(np.max(dist))), label="driven (true state)")
    fig.colorbar(sc, ax=ax, label="distance from the track [m]", shrink=0.8)
    ax.plot(rec.x[0], rec.y[0], "go", ms=9, label="start of the run")
    if metrics["setup"] != "sim":  # the simulator setup runs for a time, not to a goal
        ax.plot(track_points[-1, 0], track_points[-1, 1], "rs", ms=9, label="goal (end of the track)")
    ax.set_aspect("equal", adjustable="datalim")
    ax.set_xlabel("x [m]")
    ax.set_ylabel("y [m]")
    ax.set_title(label)
    ax.legend(loc="best", fontsize=8)

    ax1 = fig.add_subplot(grid[0, 1])
    ax1.plot(rec.t, dist, color="tab:purple")
    ax1.set_ylabel("distance [m]")
    ax2 = fig.add_subplot(grid[1, 1], sharex=ax1)
    steer = rec.commands.get("steer")
    if steer is not None:
        ax2.plot(steer[0], np.degrees(steer[1]), color="tab:blue")
    ax2.set_ylabel("steering cmd [deg]")
    ax3 = fig.add_subplot(grid[2, 1], sharex=ax1)
    ax3.plot(rec.t, rec.speed, color="tab:green")
    ax3.set_ylabel("speed [m/s]")
    ax3.set_xlabel("time [s]")
    for a in (ax1, ax2, ax3):
        a.grid(True, alpha=0.3)
    fig.tight_layout()
    fig.savefig(png_path)
    plt.close(fig)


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
    with open(os.path.join(out_dir, "%s_metrics.json" % label), "w") as handle:
        json.dump(metrics, handle, indent=2, sort_keys=True)
    text = summary_text(metrics, label)
    with open(os.path.join(out_dir, "%s_summary.txt" % label), "w") as handle:
        handle.write(text + "\n")
    return metrics, text


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("bag")
    parser.add_argument("--setup", required=True, choices=sorted(COMMAND_TOPICS))
    parser.add_argument("--track", required=True)
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--out", default=".")
    parser.add_argument("--goal-reached", default="unknown", choices=["yes", "no", "timed", "unknown"])
    parser.add_argument("--label", default=None)
    args = parser.parse_args(argv)
    try:
        _, text = make_report(args.bag, args.setup, args.track, args.scale, args.out,
                              args.goal_reached, args.label)
    except (OSError, ValueError) as err:
        print("report: %s" % err, file=sys.stderr)
        return 1
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
