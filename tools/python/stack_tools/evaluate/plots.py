"""The pictures of a sweep's report:
- frontier.png: per track, the frontier of each profile (and car) as bars;
- distance.png: per track and car, the largest distance against the speed
  (or grip fraction), one line per profile through the worst seed, each
  seed a dot, the pass bound dashed.
A grid of speeds and one of grip fractions are drawn apart (their axes
differ)."""
import os

from stack_tools.evaluate.report_text import AXIS_TITLES
from stack_tools.evaluate.scenario import track_label


def _pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def frontier_plot(report, path):
    plt = _pyplot()
    rows = report.frontier_rows()
    axes_used = list(dict.fromkeys(r[3] for r in rows))
    tracks = list(dict.fromkeys(r[0] for r in rows))
    series = list(dict.fromkeys((r[1], r[2]) for r in rows))
    fig, axes = plt.subplots(len(axes_used), 1, figsize=(max(6, 1.6 * len(tracks) + 2), 3.6 * len(axes_used)),
                             squeeze=False)
    width = 0.8 / max(1, len(series))
    for ax, axis in zip(axes[:, 0], axes_used):
        for i, (profile, car) in enumerate(series):
            heights = []
            for track in tracks:
                match = [r for r in rows if r[0] == track and r[1] == profile and r[2] == car and r[3] == axis]
                heights.append(match[0][4] or 0.0 if match else 0.0)
            if not any(r[1] == profile and r[2] == car and r[3] == axis for r in rows):
                continue
            xs = [t + (i - (len(series) - 1) / 2) * width for t in range(len(tracks))]
            label = profile if len(report.cars()) == 1 else "%s, %s car" % (profile, car)
            ax.bar(xs, heights, width=width, label=label)
            for x, h in zip(xs, heights):
                if h == 0.0:
                    ax.text(x, 0.0, "none", ha="center", va="bottom", fontsize="x-small", rotation=90)
        top = max((s.value for s in report.matrix.scenarios if s.axis == axis), default=1.0)
        ax.set_ylim(0.0, 1.35 * top)  # room for the legend above the tallest bar
        ax.set_xticks(range(len(tracks)))
        ax.set_xticklabels([track_label(t) for t in tracks], rotation=15)
        ax.set_ylabel("frontier, " + AXIS_TITLES[axis])
        ax.set_title("%s: highest %s passing on every seed" % (report.matrix.name, AXIS_TITLES[axis].split()[0]))
        ax.legend(fontsize="small", loc="upper left", ncol=2)
        ax.grid(axis="y", alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)
    return path


def distance_plot(report, path):
    plt = _pyplot()
    panels = list(dict.fromkeys((t.track, r.car, r.axis) for t in report.tables for r in t.rows))
    columns = min(3, len(panels))
    lines = (len(panels) + columns - 1) // columns
    fig, axes = plt.subplots(lines, columns, figsize=(4.6 * columns, 3.4 * lines), squeeze=False)
    bound = report.matrix.criteria.bound("largest_distance_m")
    for ax, (track, car, axis) in zip(axes.flat, panels):
        for table in report.tables:
            if table.track != track:
                continue
            rows = sorted((r for r in table.rows if r.car == car and r.axis == axis), key=lambda r: r.value)
            if not rows:
                continue
            xs, worst = [], []
            for r in rows:
                values = [v for v in r.figure("largest_distance_m") if v is not None]
                if values:
                    xs.append(r.value)
                    worst.append(max(values))
                    ax.plot([r.value] * len(values), values, ".", color="grey", alpha=0.5, markersize=4)
            ax.plot(xs, worst, "o-", label=table.profile)
        if bound is not None:
            ax.axhline(bound, linestyle="--", color="red", linewidth=1, label="pass bound")
        ax.set_yscale("log")
        ax.set_xlabel(AXIS_TITLES[axis])
        ax.set_ylabel("largest distance, m")
        ax.set_title("%s, %s car" % (track_label(track), car), fontsize="medium")
        ax.grid(alpha=0.3)
        ax.legend(fontsize="small")
    for ax in list(axes.flat)[len(panels):]:
        ax.set_visible(False)
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)
    return path


def draw(report, folder):
    """Both pictures into folder; their paths."""
    return [frontier_plot(report, os.path.join(folder, "frontier.png")),
            distance_plot(report, os.path.join(folder, "distance.png"))]
