"""The runs of one demo side by side: a table (text and JSON) and one
picture with every run's own."""
import json
import math
import os

HEADER = ("run", "goal", "time s", "RMS m", "max m", "driven % (within 0.5 m)", "max steer deg", "non-finite")


def table_row(m):
    steer = m.get("max_abs_steer_rad")
    return (m["label"], m["goal_reached"], "%.1f" % m["duration_s"], "%.3f" % m["rms_distance_m"],
            "%.3f" % m["max_distance_m"], "%.0f" % (100 * m["share_of_track_driven"]),
            "%.1f" % math.degrees(steer) if steer is not None else "-", str(m["non_finite_commands"]))


def comparison_table(all_metrics):
    rows = [HEADER] + [table_row(m) for m in all_metrics]
    widths = [max(len(r[i]) for r in rows) for i in range(len(HEADER))]
    return "\n".join("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip() for r in rows)


def comparison_picture(all_metrics, png_path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.image as mpimg
    import matplotlib.pyplot as plt
    cols = min(2, len(all_metrics))
    rows = (len(all_metrics) + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(9 * cols, 6.4 * rows), dpi=100, squeeze=False)
    for ax in axes.flat:
        ax.set_axis_off()
    for ax, m in zip(axes.flat, all_metrics):
        ax.imshow(mpimg.imread(m["picture"]))
        # Each run's own picture carries its verdict in its title.
        ax.set_title("%s: RMS %.3f m, largest %.3f m" % (m["label"], m["rms_distance_m"], m["max_distance_m"]))
    fig.tight_layout()
    fig.savefig(png_path)
    plt.close(fig)


def compare(all_metrics, out_dir):
    """Writes comparison.txt, .json and .png into out_dir; returns the table."""
    table = comparison_table(all_metrics)
    with open(os.path.join(out_dir, "comparison.txt"), "w") as handle:
        handle.write(table + "\n")
    with open(os.path.join(out_dir, "comparison.json"), "w") as handle:
        json.dump(all_metrics, handle, indent=2, sort_keys=True)
    try:
        comparison_picture(all_metrics, os.path.join(out_dir, "comparison.png"))
    except (OSError, ValueError) as err:
        print("comparison picture not written: %s" % err)
    return table
