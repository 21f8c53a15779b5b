"""The racing part of a run's report, for a run of the on-vehicle node with
its speed profile on (its typed records carry the profile's speed and the
ideal profile's time): speed against distance (the profile's and the car's
true speed), lateral acceleration against the tyres' grip, the lap times,
and the time to the goal against the ideal profile's (the whole grip, no
lateral-jerk limit). Figures under metrics["racing"], a picture of their own
(LABEL_racing.png) and lines for the summary."""
import math

import numpy as np

from stack_tools import track_geometry as geometry

# The stand-in car's grip (its rear axle saturates first), m/s^2.
STAND_IN_GRIP_M_S2 = 3.56
# The stand-in car's tightest turn at full steering: wheelbase / tan(35 deg), m.
STAND_IN_TURNING_RADIUS_M = 0.32 / math.tan(math.radians(35.0))


def tightest_radius(points):
    """Smallest radius of the circles through three consecutive points of
    the track's dense spline, m (infinity for a straight track)."""
    p = geometry.dense_spline(points, loop=geometry.is_closed(points))
    a, b, c = p[:-2], p[1:-1], p[2:]
    ab, bc, ca = (np.linalg.norm(b - a, axis=1), np.linalg.norm(c - b, axis=1), np.linalg.norm(a - c, axis=1))
    cross = np.abs((b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (b[:, 1] - a[:, 1]) * (c[:, 0] - a[:, 0]))
    with np.errstate(divide="ignore", invalid="ignore"):
        radius = np.where(cross > 0.0, ab * bc * ca / (2.0 * cross), np.inf)
    return float(np.min(radius)) if len(radius) else math.inf


def racing_series(rec):
    """The racing records of a run as arrays, or None for a run without them."""
    rows = [(t, m.track_s, m.profile_speed, m.speed_command, m.lap, m.lap_time_s, m.ideal_time_s)
            for t, m in rec.tick_records if getattr(m, "ideal_time_s", 0.0) > 0.0]
    if not rows:
        return None
    a = np.array(rows, dtype=float)
    return {"t": a[:, 0], "track_s": a[:, 1], "profile_speed": a[:, 2], "speed_command": a[:, 3],
            "lap": a[:, 4], "lap_time_s": a[:, 5], "ideal_time_s": float(a[0, 6])}


def distance_driven(track_s):
    """The arc length driven, from the nearest point's arc length tick by
    tick: a step back of more than half the loop is the join of a loop."""
    if len(track_s) == 0:
        return track_s
    loop = float(np.max(track_s))
    steps = np.diff(track_s)
    steps = np.where(steps < -loop / 2, steps + loop, steps)
    return np.concatenate(([0.0], np.cumsum(steps))) + track_s[0]


def lateral_acceleration(rec, window_s=0.1):
    """v * yaw rate of the true state, m/s^2, at its own times; the yaw rate
    from the heading change over about window_s around each sample (the
    bag's time stamps jitter by a few milliseconds, which a difference of
    neighbouring samples would turn into spikes)."""
    n = len(rec.t)
    if n < 3:
        return np.zeros(n)
    yaw = np.unwrap(rec.yaw)
    k = max(1, int(round(window_s / 2 / max(float(np.median(np.diff(rec.t))), 1e-6))))
    lo = np.clip(np.arange(n) - k, 0, n - 1)
    hi = np.clip(np.arange(n) + k, 0, n - 1)
    span = rec.t[hi] - rec.t[lo]
    rate = np.where(span > 0.0, (yaw[hi] - yaw[lo]) / np.where(span > 0.0, span, 1.0), 0.0)
    return rec.speed * rate


def add_racing(rec, metrics, out_dir, label, track_points, grip=STAND_IN_GRIP_M_S2):
    """Adds the racing figures and picture of a racing run; the summary lines
    ([] for a run without the speed profile)."""
    series = racing_series(rec)
    if series is None:
        return []
    driven_speed = np.interp(series["t"], rec.t, rec.speed)
    distance = distance_driven(series["track_s"])
    a_y = lateral_acceleration(rec)
    laps = [float(x) for x in series["lap_time_s"][series["lap"] > 0]]
    driven_s = float(series["t"][-1] - series["t"][0]) if metrics.get("goal_reached") == "yes" else None
    ideal_s = series["ideal_time_s"]
    figures = {
        "ideal_time_s": ideal_s,
        "driven_time_s": driven_s,
        "time_over_ideal": (driven_s / ideal_s - 1.0) if driven_s else None,
        "lap_times_s": laps,
        "largest_lateral_acceleration_m_s2": float(np.max(np.abs(a_y))) if len(a_y) else None,
        "grip_m_s2": grip,
        "largest_profile_speed_m_s": float(np.max(series["profile_speed"])),
        "largest_driven_speed_m_s": float(np.max(driven_speed)),
        "tightest_bend_radius_m": tightest_radius(track_points),
        "turning_radius_m": STAND_IN_TURNING_RADIUS_M,
    }
    figures["tighter_than_the_car_turns"] = figures["tightest_bend_radius_m"] < figures["turning_radius_m"]
    metrics["racing"] = figures
    png = "%s/%s_racing.png" % (out_dir, label)
    _plot(rec, series, distance, driven_speed, a_y, figures, png, label)
    metrics["racing_picture"] = png
    return summary_lines(figures)


def summary_lines(f):
    lines = []
    if f["tighter_than_the_car_turns"]:
        lines.append("  WARNING: the track is tighter than the car can turn: a bend of %.2f m radius, the car's "
                     "tightest turn %.2f m" % (f["tightest_bend_radius_m"], f["turning_radius_m"]))
    if f["driven_time_s"] is not None:
        lines.append("  racing: %.2f s to the goal against the ideal profile's %.2f s (%+.1f %%)"
                     % (f["driven_time_s"], f["ideal_time_s"], 100.0 * f["time_over_ideal"]))
    else:
        lines.append("  racing: no goal; the ideal profile takes %.2f s" % f["ideal_time_s"])
    if f["lap_times_s"]:
        lines.append("  laps: " + ", ".join("%.2f s" % t for t in f["lap_times_s"]))
    if f["largest_lateral_acceleration_m_s2"] is not None:
        lines.append("  largest lateral acceleration %.2f m/s^2 (the tyres' grip %.2f m/s^2)"
                     % (f["largest_lateral_acceleration_m_s2"], f["grip_m_s2"]))
    return lines


def _plot(rec, series, distance, driven_speed, a_y, figures, png_path, label):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (ax1, ax2) = plt.subplots(2, 1, figsize=(12, 7), dpi=100)
    ax1.plot(distance, series["profile_speed"], color="tab:orange", label="profile (reference at the car)")
    ax1.plot(distance, driven_speed, color="tab:green", label="driven (true state)")
    ax1.plot(distance, series["speed_command"], color="0.6", lw=0.8, label="speed command")
    ax1.set_xlabel("distance along the track [m]")
    ax1.set_ylabel("speed [m/s]")
    title = "%s: speed profile" % label
    if figures["driven_time_s"] is not None:
        title += ", %.2f s against the ideal %.2f s" % (figures["driven_time_s"], figures["ideal_time_s"])
    if figures["lap_times_s"]:
        title += "; laps " + ", ".join("%.2f s" % t for t in figures["lap_times_s"])
    ax1.set_title(title)
    ax1.legend(loc="best", fontsize=8)
    ax2.plot(rec.t, a_y, color="tab:purple", label="lateral acceleration (true state)")
    for sign in (1, -1):
        ax2.axhline(sign * figures["grip_m_s2"], color="tab:red", ls="--",
                    label="the tyres' grip" if sign > 0 else None)
    ax2.set_xlabel("time [s]")
    ax2.set_ylabel("a_y [m/s^2]")
    ax2.legend(loc="best", fontsize=8)
    for a in (ax1, ax2):
        a.grid(True, alpha=0.3)
    fig.tight_layout()
    fig.savefig(png_path)
    plt.close(fig)
