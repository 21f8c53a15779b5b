"""The runs of one demo side by side: a table (text and JSON) and one
picture with every run's own."""
import json
import math
import os


def compare(all_metrics, out_dir):
    rows = [("run", "goal", "time s", "RMS m", "max m", "driven % (within 0.5 m)", "max steer deg", "non-finite")]
    for m in all_metrics:
        steer = m.get("max_abs_steer_rad")
        rows.append((m["label"], m["goal_reached"], "%.1f" % m["duration_s"], "%.3f" % m["rms_distance_m"],
                     "%.3f" % m["max_distance_m"], "%.0f" % (100 * m["share_of_track_driven"]),
                     "%.1f" % math.degrees(steer) if steer is not None else "-", str(m["non_finite_commands"])))
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    table = "\n".join("  ".join(c.ljust(w) for c, w in zip(r, widths)) for r in rows)
    with open(os.path.join(out_dir, "comparison.txt"), "w") as handle:
        handle.write(table + "\n")
    with open(os.path.join(out_dir, "comparison.json"), "w") as handle:
        json.dump(all_metrics, handle, indent=2, sort_keys=True)
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.image as mpimg
        import matplotlib.pyplot as plt
        cols = min(2, len(all_metrics))
        rows = (len(all_metrics) + cols - 1) // cols
        fig, axes = plt.subplots(rows, cols, figsize=(9 * cols, 6 * rows), dpi=100, squeeze=False)
        for ax in axes.flat:
            ax.set_axis_off()
        for ax, m in zip(axes.flat, all_metrics):
            ax.imshow(mpimg.imread(m["picture"]))
            ax.set_title("%s: %s\nRMS %.3f m, largest %.3f m"
                         % (m["label"], m["verdict"], m["rms_distance_m"], m["max_distance_m"]))
        fig.tight_layout()
        fig.savefig(os.path.join(out_dir, "comparison.png"))
        plt.close(fig)
    except (OSError, ValueError) as err:
        print("comparison picture not written: %s" % err)
    return table
